/*
 * Turns an alias and a table name into a .DB path, reads that table's header and secondary
 * indexes, and presents them as index definitions. The path from ResolveTablePath is what
 * ReadTableIndexes takes, and the TableIndexes it fills feeds IndexDefinitions and
 * FindSecondaryIndex. Index specs refer to fields by position in the header, so a spec is
 * meaningful only with the header of its own table.
 */
#include "engine/access/table_indexes.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/session/engine_start.h"

namespace engine {

bool SameName(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has. The
  // casts matter because std::tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

DBIResult ResolveTablePath(const std::string& database, const std::string& table,
                           std::filesystem::path& out) {
  if (table.empty()) return DBIERR_INVALIDPARAM;
  std::filesystem::path folder;
  std::filesystem::path name(table);
  if (!database.empty()) {
    // Aliases are looked up in the running configuration, so the engine has to be started first. A
    // table given by path skips this.
    if (DBIResult rc = StartEngine(); rc != DBIERR_NONE) return rc;
    const AliasConfig* alias = RunningConfig().FindAlias(database);
    if (alias == nullptr) return DBIERR_UNKNOWNDB;
    if (!alias->IsStandard()) return DBIERR_NOTSUPPORTED;
    if (alias->Path().empty()) return Failure(DBIERR_DIRNOTFOUND, alias->FolderDetail());
    folder = alias->Path();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
      return Failure(DBIERR_DIRNOTFOUND, alias->FolderDetail());
    }
  } else {
    folder = name.parent_path();
    name = name.filename();
  }
  // "orders" becomes "orders.DB", while "orders.old" already has an extension and stays as it is.
  if (!name.has_extension()) name += ".DB";
  out = folder / name;
  std::error_code ec;
  if (std::filesystem::exists(out, ec)) return DBIERR_NONE;
  // Folders copied from other systems mix letter cases.
  const std::string wanted = name.string();
  std::vector<std::filesystem::path> matches;
  for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (SameName(it->path().filename().string(), wanted)) matches.push_back(it->path());
  }
  // Several files may differ only in case, and a folder is iterated in no specified order, so
  // taking the smallest path gives the same choice each time. With no match, out keeps the
  // spelling asked for and the status is still DBIERR_NONE: a missing file is not reported here.
  if (!matches.empty()) out = *std::min_element(matches.begin(), matches.end());
  return DBIERR_NONE;
}

DBIResult ReadTableIndexes(const std::filesystem::path& tablePath, TableIndexes& out) {
  out = TableIndexes{};
  if (DBIResult rc = paradox::ReadTableHeader(tablePath, out.header); rc != DBIERR_NONE) {
    return rc;
  }
  const paradox::FileType type = out.header.fileType;
  if (type != paradox::FileType::KeyedTable && type != paradox::FileType::UnkeyedTable) {
    return DBIERR_NOTPARADOX;
  }
  // Tested before the indexes are listed, so for a protected table out holds the header and an
  // empty secondary list.
  if (out.header.encrypted()) return DBIERR_PASSWORDPROTECTED;
  out.secondary = paradox::ListSecondaryIndexes(tablePath, out.header);
  return DBIERR_NONE;
}

TIndexDef DefinitionOf(const paradox::TableHeader& table, const paradox::SecondaryIndex& index) {
  TIndexDef def;
  const paradox::SecondaryIndexSpec& s = index.spec;
  def.Name = s.name;
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    if (i > 0) def.Fields += ';';
    // The spec holds zero-based positions: fields 2 and 0 of a table (A, B, C) give "C;A", in
    // index order rather than table order.
    def.Fields += table.fields[s.fields[i]].name;
  }
  if (s.unique) def.Options.Include(TIndexOption::ixUnique);
  if (s.anyDescending()) def.Options.Include(TIndexOption::ixDescending);
  if (s.caseInsensitive) def.Options.Include(TIndexOption::ixCaseInsensitive);
  if (!s.maintained) def.Options.Include(TIndexOption::ixNonMaintained);
  return def;
}

std::vector<TIndexDef> IndexDefinitions(const TableIndexes& indexes) {
  std::vector<TIndexDef> defs;
  const paradox::TableHeader& h = indexes.header;
  if (h.isKeyed()) {
    TIndexDef primary;
    // The key is made of the table's leading fields, so a count of 2 over Order, Line, Part gives
    // "Order;Line". Name stays empty, which is how TTable's IndexName asks for the primary index.
    for (unsigned i = 0; i < h.primaryKeyFields && i < h.fields.size(); ++i) {
      if (i > 0) primary.Fields += ';';
      primary.Fields += h.fields[i].name;
    }
    primary.Options = {TIndexOption::ixPrimary, TIndexOption::ixUnique};
    defs.push_back(primary);
  }
  for (const auto& index : indexes.secondary) defs.push_back(DefinitionOf(h, index));
  return defs;
}

const paradox::SecondaryIndex* FindSecondaryIndex(const TableIndexes& indexes,
                                                  const std::string& name) {
  for (const auto& index : indexes.secondary) {
    // The pointer refers into indexes.secondary, so it lasts only while that vector is alive and
    // unchanged. The primary index is not searched.
    if (SameName(index.spec.name, name)) return &index;
  }
  return nullptr;
}

}  // namespace engine
