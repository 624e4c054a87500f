#pragma once
// Text of a table (alpha values, table and field names) is in the table's code page; the
// engine works in UTF-8. Plain ASCII passes through unchanged under every code page.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/status.h"

namespace engine::paradox {

// The code page text of a level-3 table is taken to be in (those files record none).
constexpr std::uint16_t kLevel3TextCodePage = 437;

// Code-page bytes to UTF-8. Bytes the code page leaves undefined become U+FFFD. An unknown
// code page gives DBIERR_NOTSUPPORTED.
DBIResult CodePageToUtf8(std::string_view bytes, std::uint16_t codePage, std::string& out);
// UTF-8 to code-page bytes. Text that is not UTF-8, or a character the code page lacks,
// gives DBIERR_INVALIDPARAM; an unknown code page DBIERR_NOTSUPPORTED.
DBIResult Utf8ToCodePage(std::string_view utf8, std::uint16_t codePage, std::string& out);

}  // namespace engine::paradox
