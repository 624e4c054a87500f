#include "engine/access/table.h"

#include <system_error>

#include "engine/access/dbtables.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/secondary_build.h"
#include "engine/paradox/secondary_check.h"
#include "engine/paradox/index_tree.h"
#include "engine/paradox/table_reader.h"
#include "engine/access/table_indexes.h"

namespace engine {

namespace {

using paradox::SecondaryIndexSpec;

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Positions of the fields named in a ";"-separated list; raises for a name the table lacks.
std::vector<unsigned> FieldPositions(const paradox::TableHeader& h, const std::string& list) {
  std::vector<unsigned> out;
  if (Trim(list).empty()) return out;
  std::size_t from = 0;
  while (true) {
    std::size_t to = list.find(';', from);
    std::string name = Trim(list.substr(from, to == std::string::npos ? std::string::npos : to - from));
    bool found = false;
    for (unsigned i = 0; i < h.fields.size(); ++i) {
      if (SameName(h.fields[i].name, name)) {
        out.push_back(i);
        found = true;
        break;
      }
    }
    if (!found) throw EDBEngineError(DBIERR_NOSUCHFIELD, name);
    if (to == std::string::npos) break;
    from = to + 1;
  }
  return out;
}

// Whether the table's level holds an index of this kind, as tables Paradox wrote show it:
// level 3 single-field indexes only; level 4 also named composite ones, on keyed and unkeyed
// tables alike; level 5 also case-insensitive ones; level 7 also unique and descending ones.
DBIResult LevelHolds(const paradox::TableHeader& h, const SecondaryIndexSpec& spec) {
  const int level = h.tableLevel();
  if ((spec.unique || spec.anyDescending()) && level < 7) return DBIERR_INDEXOPTIONS;
  if (spec.caseInsensitive && level < 5) return DBIERR_INDEXOPTIONS;
  if (!h.isKeyed() && level < 4) return DBIERR_NOTKEYED;
  if (spec.composite && level < 4) return DBIERR_INDEXOPTIONS;
  return DBIERR_NONE;
}

// Raises for a failed status; an unknown collation names the sort order.
void CheckOrdered(DBIResult rc, const std::string& sortOrder) {
  if (rc == DBIERR_UNKNOWNCOLLATION) throw EDBEngineError(rc, sortOrder);
  Check(rc);
}

}  // namespace

TTable::TTable() : indexDefs_(*this) {}
TTable::~TTable() { Close(); }

void TTable::RequireClosed() const {
  if (Active()) throw EDatabaseError("Operação não permitida com a tabela aberta");
}

void TTable::SetDatabaseName(const std::string& name) {
  RequireClosed();
  databaseName_ = name;
}

void TTable::SetTableName(const std::string& name) {
  RequireClosed();
  tableName_ = name;
}

void TTable::SetExclusive(bool exclusive) {
  RequireClosed();
  exclusive_ = exclusive;
}

void TTable::SetIndexName(const std::string& name) {
  if (!Active()) {
    indexName_ = name;
    return;
  }
  Close();
  indexName_ = name;
  Open();
}

std::filesystem::path TTable::TablePath() const {
  std::filesystem::path p;
  Check(ResolveTablePath(databaseName_, tableName_, p));
  return p;
}

void TTable::Open() {
  if (Active()) return;
  dropped_.Forget();
  const std::filesystem::path p = TablePath();
  Check(lock_.Acquire(p, exclusive_ ? TableLock::Mode::Exclusive : TableLock::Mode::Shared));
  try {
    OpenOnIndex(p);
  } catch (...) {
    lock_.Release();
    throw;
  }
  active_ = true;
}

void TTable::OpenOnIndex(const std::filesystem::path& p) {
  TableIndexes indexes;
  Check(ReadTableIndexes(p, indexes));
  paradox::TableReader reader;
  Check(reader.Open(p));
  auto walkChain = [&] { Check(reader.ForEachBlock([](const paradox::BlockView&) { return true; })); };
  if (indexName_.empty()) {
    walkChain();
    if (indexes.header.isKeyed()) Check(paradox::CheckPrimaryIndex(p));
    return;
  }
  const paradox::SecondaryIndex* index = FindSecondaryIndex(indexes, indexName_);
  if (index == nullptr) {
    walkChain();
    throw EDBEngineError(DBIERR_NOSUCHINDEX, indexName_);
  }
  // The index check reads every record along the chain itself; the chain is walked apart only
  // when the check fails, so that a damaged chain is what an open reports, as it comes first.
  if (const DBIResult rc = paradox::CheckSecondaryIndex(p, *index); rc != DBIERR_NONE) {
    walkChain();
    Check(rc);
  }
}

void TTable::Close() {
  lock_.Release();
  active_ = false;
}

void TTable::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                      const std::string& descFields) {
  RequireClosed();
  if (!dropped_.Holds(Trim(name))) dropped_.Forget();
  TableLock hold;  // still held while a failed add puts the dropped index back
  try {
    const std::filesystem::path p = TablePath();
    Check(hold.Acquire(p, TableLock::Mode::Exclusive));
    BuildIndex(p, name, fields, options, descFields);
  } catch (...) {
    // The index that the drop before this add took away comes back as it was.
    (void)dropped_.Restore();
    throw;
  }
  dropped_.Forget();
}

void TTable::BuildIndex(const std::filesystem::path& p, const std::string& name,
                        const std::string& fields, TIndexOptions options,
                        const std::string& descFields) {
  TableIndexes indexes;
  Check(ReadTableIndexes(p, indexes));
  const paradox::TableHeader& h = indexes.header;

  if (options.Contains(TIndexOption::ixExpression)) Check(DBIERR_INDEXOPTIONS);
  const std::vector<unsigned> positions = FieldPositions(h, fields);
  if (positions.empty()) Check(DBIERR_INVALIDPARAM);

  if (options.Contains(TIndexOption::ixPrimary)) {
    // The primary key is the table's leading fields; only its .PX can be written anew.
    if (!h.isKeyed()) Check(DBIERR_NOTSUPPORTED);
    if (positions.size() != h.primaryKeyFields) Check(DBIERR_INVALIDKEY);
    for (unsigned i = 0; i < positions.size(); ++i) {
      if (positions[i] != i) Check(DBIERR_INVALIDKEY);
    }
    if (paradox::CheckPrimaryIndex(p) == DBIERR_NONE) Check(DBIERR_INDEXEXISTS);
    Check(paradox::WritePrimaryIndex(p));
    return;
  }

  const std::string indexName = Trim(name);
  if (indexName.empty() || indexName.find('\0') != std::string::npos) Check(DBIERR_INVALIDPARAM);
  if (FindSecondaryIndex(indexes, indexName) != nullptr) {
    throw EDBEngineError(DBIERR_INDEXEXISTS, indexName);
  }

  SecondaryIndexSpec spec;
  spec.fields = positions;
  spec.descending.assign(positions.size(), false);
  const std::vector<unsigned> descending = FieldPositions(h, descFields);
  for (unsigned d : descending) {
    bool inIndex = false;
    for (std::size_t i = 0; i < positions.size(); ++i) {
      if (positions[i] == d) spec.descending[i] = inIndex = true;
    }
    if (!inIndex) throw EDBEngineError(DBIERR_NOSUCHFIELD, h.fields[d].name);
  }
  if (options.Contains(TIndexOption::ixDescending) && descending.empty()) {
    spec.descending.assign(positions.size(), true);
  }
  spec.caseInsensitive = options.Contains(TIndexOption::ixCaseInsensitive);
  spec.unique = options.Contains(TIndexOption::ixUnique);
  spec.maintained = h.isKeyed() && !options.Contains(TIndexOption::ixNonMaintained);

  spec.composite = positions.size() > 1 || spec.caseInsensitive || spec.unique ||
                   spec.anyDescending() || !SameName(indexName, h.fields[positions[0]].name);
  Check(LevelHolds(h, spec));
  spec.name = spec.composite ? indexName : h.fields[positions[0]].name;

  std::string suffix;
  if (spec.composite) {
    suffix = paradox::FreeCompositeSuffix(p);
    if (suffix.empty()) Check(DBIERR_NOTSUPPORTED);
  } else {
    suffix = paradox::SingleFieldSuffix(positions[0]);
    if (paradox::FindCompanion(p, "X" + suffix)) {
      throw EDBEngineError(DBIERR_INDEXEXISTS, indexName);
    }
  }
  std::string sortOrder;
  CheckOrdered(paradox::BuildSecondaryIndex(p, spec, suffix, sortOrder), sortOrder);
}

void TTable::DeleteIndex(const std::string& name) {
  RequireClosed();
  dropped_.Forget();
  const std::filesystem::path p = TablePath();
  TableLock hold;
  Check(hold.Acquire(p, TableLock::Mode::Exclusive));
  TableIndexes indexes;
  Check(ReadTableIndexes(p, indexes));
  // Dropping the primary index would make the table another table: a restructure.
  if (Trim(name).empty()) Check(DBIERR_NOTSUPPORTED);
  const paradox::SecondaryIndex* index = FindSecondaryIndex(indexes, name);
  if (index == nullptr) throw EDBEngineError(DBIERR_NOSUCHINDEX, name);

  // An index that could not be written again is kept: other software may rely on it.
  Check(LevelHolds(indexes.header, index->spec));
  std::string sortOrder;
  CheckOrdered(paradox::CheckKeysCanBeOrdered(p, index->spec, sortOrder), sortOrder);

  // The .X goes first: a .Y left alone by a crash lists as a broken index, never as a sound one.
  Check(dropped_.MoveAside(index->spec.name, {index->data, index->tree}));
}

}  // namespace engine
