#pragma once
// What the data-access layer needs of a table's files: where a table named by alias and table
// name lives, and its indexes as definitions.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/access/index_defs.h"
#include "engine/paradox/header.h"
#include "engine/paradox/secondary_index.h"
#include "engine/status.h"

namespace engine {

// The .DB a table names. `database` is an alias of the running engine (a folder of tables);
// an empty one makes `table` a path of its own. A name without extension gets ".DB"; the file
// is matched without regard to case when its exact spelling is not there. DBIERR_UNKNOWNDB,
// DBIERR_NOTSUPPORTED (an alias that is not a folder of tables), DBIERR_DIRNOTFOUND (no folder),
// DBIERR_INVALIDPARAM (an empty table name).
DBIResult ResolveTablePath(const std::string& database, const std::string& table,
                           std::filesystem::path& out);

struct TableIndexes {
  paradox::TableHeader header;
  std::vector<paradox::SecondaryIndex> secondary;
};

// Reads the table's header and lists its secondary indexes. The header's status when it
// cannot be read, DBIERR_PASSWORDPROTECTED for a protected table.
DBIResult ReadTableIndexes(const std::filesystem::path& tablePath, TableIndexes& out);

// The definitions: the primary index of a keyed table first, then the secondary ones.
std::vector<TIndexDef> IndexDefinitions(const TableIndexes& indexes);
TIndexDef DefinitionOf(const paradox::TableHeader& table, const paradox::SecondaryIndex& index);

// The secondary index of that name (without regard to case).
const paradox::SecondaryIndex* FindSecondaryIndex(const TableIndexes& indexes,
                                                  const std::string& name);

// ASCII letters compared without regard to case.
bool SameName(const std::string& a, const std::string& b);

}  // namespace engine
