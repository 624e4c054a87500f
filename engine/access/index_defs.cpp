/*
 * Reloads a table's index definitions through its path, without opening the table, and serves them
 * by position.
 */
#include "engine/access/index_defs.h"

#include "engine/access/dbtables.h"
#include "engine/access/table.h"
#include "engine/access/table_indexes.h"

namespace engine {

void TIndexDefs::Update() {
  // Cleared before anything can throw, so a failed reload leaves Count() at 0.
  items_.clear();
  const std::filesystem::path p = table_.TablePath();
  TableIndexes indexes;
  Check(ReadTableIndexes(p, indexes));
  items_ = IndexDefinitions(indexes);
}

const TIndexDef& TIndexDefs::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw EDatabaseError("Índice de lista fora de faixa (" + std::to_string(index) + ")");
  }
  return items_[static_cast<std::size_t>(index)];
}

}  // namespace engine
