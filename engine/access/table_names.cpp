/*
 * Lists a folder's .DB files in three steps: filter the entries, sort them, then hand out the
 * names. The extension is cut only after sorting, so the order is the same with and without
 * extensions.
 */
#include "engine/access/table_names.h"

#include <algorithm>
#include <filesystem>

#include "engine/session/names.h"

namespace engine {

namespace {

constexpr std::string_view kTableExtension = ".DB";

struct TableFile {
  std::string fileName;  // with its extension, as on disk
  std::string folded;    // the sort key
};

}  // namespace

bool IsEngineWorkFile(std::string_view fileName) {
  return StartsWithText(fileName, kEngineWorkFilePrefix);
}

DBIResult ListTables(const std::string& folder, std::string_view pattern, bool extensions,
                     bool systemTables, std::vector<std::string>& names) {
  names.clear();
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return DBIERR_DIRNOTFOUND;

  // Decided once for the whole listing: the pattern "orders" is tried against "orders", the
  // pattern "orders.DB" against "orders.DB".
  const bool withExtension = pattern.find('.') != std::string_view::npos;
  std::vector<TableFile> tables;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return DBIERR_DIRNOTFOUND;
    std::error_code typeError;
    // A file whose type cannot be read is passed over; its separate error code keeps it from
    // ending the listing.
    if (!it->is_regular_file(typeError)) continue;
    std::string fileName = it->path().filename().string();
    // With "<=" a file named just ".DB" is left out, as its base name would be empty.
    if (fileName.size() <= kTableExtension.size()) continue;
    const std::string_view name(fileName);
    if (!SameText(name.substr(name.size() - kTableExtension.size()), kTableExtension)) continue;
    if (!systemTables && IsEngineWorkFile(name)) continue;
    const std::string_view baseName = name.substr(0, name.size() - kTableExtension.size());
    if (!pattern.empty() && !MatchesPattern(withExtension ? name : baseName, pattern)) continue;
    tables.push_back({fileName, FoldCase(fileName)});
  }
  std::sort(tables.begin(), tables.end(), [](const TableFile& a, const TableFile& b) {
    if (a.folded != b.folded) return a.folded < b.folded;
    // "a.db" and "A.DB" fold alike, so the bytes decide and "A.DB" comes first. Without this their
    // order could vary with the folder's iteration.
    return a.fileName < b.fileName;
  });
  names.reserve(tables.size());
  for (TableFile& table : tables) {
    if (!extensions) table.fileName.resize(table.fileName.size() - kTableExtension.size());
    names.push_back(std::move(table.fileName));
  }
  return DBIERR_NONE;
}

}  // namespace engine
