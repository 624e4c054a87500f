#pragma once
// The entries of a folder by base name without regard to case, for finding a table's companion
// files. A folder of thousands of tables is read once and that reading serves every lookup
// while the folder stays as it was, rather than once per lookup.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::paradox {

struct FolderEntry {
  enum class Kind {
    File,      // a regular file
    NotAFile,  // a folder, a device, ...
    Unknown,   // a link, or an entry whose kind the folder does not tell: ask the file
  };
  std::string name;
  Kind kind = Kind::Unknown;
};

// How old a folder's last change must be before a reading of it is kept for later lookups: a
// change made within one tick of the file system's clock after the reading would leave the
// folder's times as they were. Network file systems stamp times with the server's clock and
// cache a folder's status for about a second, hence seconds.
inline constexpr std::chrono::seconds kFolderSettledAfter{2};

// The entries of `dir` whose name before its last dot is `upperBaseName` in any letter case
// (so "Pedidos.db" and "PEDIDOS.px" for "PEDIDOS"), in byte order of names; none when the
// folder cannot be read. A kept reading serves only while the folder's device, inode,
// modification and change times are those it was read under, and for a couple of seconds at
// most.
std::vector<FolderEntry> EntriesWithBaseName(const std::filesystem::path& dir,
                                             std::string_view upperBaseName);

}  // namespace engine::paradox
