#pragma once
// The files that belong to a table share its base name; folders copied between systems mix
// letter cases, so they are found without regard to case.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace engine::paradox {

// The file beside `tablePath` with the table's base name and extension `ext` ("PX", "mb",
// "X01", ...), matched without regard to case. The exact spelling wins when present; among
// several spellings, the first in byte order of names.
std::optional<std::filesystem::path> FindCompanion(const std::filesystem::path& tablePath,
                                                   std::string_view ext);

struct SecondaryIndexFiles {
  std::filesystem::path data;  // .Xnn or .XGn
  std::filesystem::path tree;  // .Ynn or .YGn
  bool composite = false;      // .XGn/.YGn
  std::string suffix;          // "01", "0", ... as spelled after X/XG (upper case)
};

struct IndexFiles {
  std::optional<std::filesystem::path> primary;  // .PX
  std::vector<SecondaryIndexFiles> secondary;    // pairs, in order of suffix (.Xnn, then .XGn)
  std::vector<std::filesystem::path> unpaired;   // an .X without its .Y, or a .Y without its .X
};

// The index files present beside the table.
IndexFiles ListIndexFiles(const std::filesystem::path& tablePath);

// Every companion kind a writer replaces with a new table: .PX, .MB, .Xnn/.Ynn, .XGn/.YGn.
std::vector<std::filesystem::path> ListIndexAndBlobFiles(const std::filesystem::path& tablePath);

// The lock files of Paradox software that guard the table: the folder's PDOXUSRS.LCK and
// PARADOX.LCK and the table's own <base>.LCK, matched without regard to case, in byte order of
// names. Such a program does not take the engine's locks, so these files are all that says it
// may have the table open.
std::vector<std::filesystem::path> ListParadoxLockFiles(const std::filesystem::path& tablePath);

}  // namespace engine::paradox
