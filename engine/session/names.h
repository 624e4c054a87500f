#pragma once
// Comparing and matching the names the engine deals in (aliases, parameters, table files):
// letters match without regard to case (ASCII letters; other bytes compare as they are), and
// a pattern's "?" stands for one character of UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The text with ASCII letters in lower case.
std::string FoldCase(std::string_view text);

// True when both texts are equal without regard to the case of ASCII letters.
bool SameText(std::string_view a, std::string_view b);

// True when text begins with prefix, without regard to the case of ASCII letters.
bool StartsWithText(std::string_view text, std::string_view prefix);

// True when text matches pattern: "*" stands for any run of characters (none included), "?"
// for exactly one character; everything else matches itself without regard to case.
bool MatchesPattern(std::string_view text, std::string_view pattern);

// Copies text into a fixed-width field of a record: always zero-terminated and zero-filled,
// cut to width - 1 bytes at a character boundary when it is longer.
void CopyToField(char* field, std::size_t width, std::string_view text);

}  // namespace engine
