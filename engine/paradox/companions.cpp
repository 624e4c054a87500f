/*
 * Finds a table's companion files by scanning its folder and comparing names in upper case.
 * Lookups by extension use a map from extension to path, built afresh on each call, so nothing is
 * cached. Secondary index files are matched into data and tree pairs by suffix, and the blob file
 * is added for the full list. Lock files take a separate scan, since two of their names do not
 * depend on the table.
 */
#include "engine/paradox/companions.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <system_error>

#include "engine/paradox/folder_listing.h"

namespace engine::paradox {

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The regular files beside the table whose base name equals the table's (any case), by
// upper-cased extension; the first spelling in byte order of names is kept for each.
std::map<std::string, std::filesystem::path> SiblingsByExtension(
    const std::filesystem::path& tablePath) {
  std::map<std::string, std::filesystem::path> out;
  std::filesystem::path dir = tablePath.parent_path();
  if (dir.empty()) dir = ".";
  const std::string stem = Upper(tablePath.stem().string());
  for (const FolderEntry& entry : EntriesWithBaseName(dir, stem)) {
    const std::filesystem::path path = dir / entry.name;
    if (entry.kind == FolderEntry::Kind::NotAFile) continue;
    std::error_code ec;
    // The file system is asked only when the listing could not tell the kind; a failed query
    // counts as not a regular file.
    if (entry.kind == FolderEntry::Kind::Unknown && !std::filesystem::is_regular_file(path, ec)) {
      continue;
    }
    // Skips the base name and its dot: with a stem of 6 characters, ORDERS.px yields px, stored as
    // PX. emplace leaves an earlier entry alone, so the listing's order decides which spelling is
    // kept.
    out.emplace(Upper(std::string_view(entry.name).substr(stem.size() + 1)), path);
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> FindCompanion(const std::filesystem::path& tablePath,
                                                   std::string_view ext) {
  std::filesystem::path exact = tablePath;
  exact.replace_extension(std::string(".") + std::string(ext));
  std::error_code ec;
  // A hit here spares the folder scan.
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  auto siblings = SiblingsByExtension(tablePath);
  auto it = siblings.find(Upper(ext));
  if (it == siblings.end()) return std::nullopt;
  return it->second;
}

IndexFiles ListIndexFiles(const std::filesystem::path& tablePath) {
  IndexFiles out;
  auto siblings = SiblingsByExtension(tablePath);
  if (auto it = siblings.find("PX"); it != siblings.end()) out.primary = it->second;

  // Secondary index files: X or Y with two hex digits, XG or YG with one letter or digit.
  struct Pair {
    std::optional<std::filesystem::path> data, tree;
  };
  // Keyed by composite flag and suffix, so X01 and Y01 share the entry {false, 01} while XG0 and
  // YG0 share {true, 0}. false sorts before true, which puts the two-digit pairs ahead of the
  // composite ones.
  std::map<std::pair<bool, std::string>, Pair> pairs;
  for (const auto& [ext, path] : siblings) {
    if (ext.empty() || (ext[0] != 'X' && ext[0] != 'Y')) continue;
    bool isData = ext[0] == 'X';
    bool composite = false;
    std::string suffix;
    // G is not a hex digit, so no extension fits both forms.
    if (ext.size() == 3 && ext[1] == 'G' && IsAlnum(ext[2])) {
      composite = true;
      suffix = ext.substr(2);
    } else if (ext.size() == 3 && IsHex(ext[1]) && IsHex(ext[2])) {
      suffix = ext.substr(1);
    } else {
      continue;
    }
    Pair& p = pairs[{composite, suffix}];
    (isData ? p.data : p.tree) = path;
  }
  for (const auto& [key, p] : pairs) {
    if (p.data && p.tree) {
      out.secondary.push_back(SecondaryIndexFiles{*p.data, *p.tree, key.first, key.second});
    } else {
      // An entry exists only because one side was set, so when data is empty, tree holds a path.
      out.unpaired.push_back(p.data ? *p.data : *p.tree);
    }
  }
  return out;
}

std::vector<std::filesystem::path> ListIndexAndBlobFiles(const std::filesystem::path& tablePath) {
  std::vector<std::filesystem::path> out;
  IndexFiles idx = ListIndexFiles(tablePath);
  if (idx.primary) out.push_back(*idx.primary);
  for (const auto& s : idx.secondary) {
    out.push_back(s.data);
    out.push_back(s.tree);
  }
  for (const auto& u : idx.unpaired) out.push_back(u);
  if (auto mb = FindCompanion(tablePath, "MB")) out.push_back(*mb);
  return out;
}

std::vector<std::filesystem::path> ListParadoxLockFiles(const std::filesystem::path& tablePath) {
  std::vector<std::filesystem::path> out;
  std::filesystem::path dir = tablePath.parent_path();
  if (dir.empty()) dir = ".";
  const std::string own = Upper(tablePath.stem().string()) + ".LCK";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Upper(it->path().filename().string());
    if (name == "PDOXUSRS.LCK" || name == "PARADOX.LCK" || name == own) out.push_back(it->path());
  }
  // Directory iteration has no defined order; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace engine::paradox
