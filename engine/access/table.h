#pragma once
// TTable: a table of a database named by alias and table name, opened shared or exclusively on
// one of its indexes, and the adding and dropping of its indexes. Failures raise
// EDBEngineError with the engine's status.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/access/index_defs.h"
#include "engine/access/table_dropped_index.h"
#include "engine/paradox/table_lock.h"

namespace engine {

class TTable {
 public:
  TTable();
  ~TTable();
  TTable(const TTable&) = delete;
  TTable& operator=(const TTable&) = delete;

  // The alias of the table's folder; empty: TableName is a path.
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& name);
  const std::string& TableName() const { return tableName_; }
  void SetTableName(const std::string& name);
  // The index whose order Open puts the table in; empty: the primary index (the record order
  // of a table without one). Changed on an open table, it reopens the table on the new index.
  const std::string& IndexName() const { return indexName_; }
  void SetIndexName(const std::string& name);
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool exclusive);
  // DatabaseName, TableName and Exclusive raise EDatabaseError when changed on an open table.

  bool Active() const { return active_; }
  // Opens the table, shared or exclusively, on IndexName. Raises EDBEngineError when the table
  // cannot be read or is held in a way that conflicts (DBIERR_TABLEINUSE), when the
  // index does not exist (DBIERR_NOSUCHINDEX), is out of date with the table
  // (DBIERR_INDEXOUTOFDATE) or damaged (DBIERR_INDEXCORRUPT). An index whose key order the
  // engine cannot be certain of has its entries checked against the records as sets only.
  void Open();
  void Close();

  TIndexDefs& IndexDefs() { return indexDefs_; }

  // Creates an index on the closed table, holding it exclusively meanwhile. `fields` and
  // `descFields` are field names separated by ";"; with ixDescending and no descFields every
  // field descends. A single case-sensitive field under its own name makes a .Xnn index, any
  // other a named .XGn one. On a table without a primary key an index is always
  // non-maintained, the only kind such a table holds. Raises EDBEngineError:
  // DBIERR_INDEXEXISTS (a name in use, or the primary index of a keyed table that has a sound
  // one), DBIERR_NOSUCHFIELD, DBIERR_INDEXOPTIONS (options the table level cannot hold, an
  // expression index), DBIERR_INVALIDKEY (blob fields, more than 16 fields, a primary index
  // over other than the table's key fields), DBIERR_NOTKEYED (a level 3 or 4 table without a
  // key), DBIERR_NOTSUPPORTED (a primary index for a table without one),
  // DBIERR_UNKNOWNCOLLATION with the sort order's name (keys whose order is not certain),
  // DBIERR_KEYVIOL (a unique index over equal keys), DBIERR_TABLEINUSE. An add that fails
  // right after the drop of an index of the same name puts the dropped index back.
  void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                const std::string& descFields = "");
  // Drops a secondary index of the closed table, holding it exclusively meanwhile. Raises
  // EDBEngineError: DBIERR_NOSUCHINDEX, DBIERR_NOTSUPPORTED (the primary index),
  // DBIERR_UNKNOWNCOLLATION with the sort order's name when the index could not be written
  // again, DBIERR_TABLEINUSE, DBIERR_WRITEERR. The index's files are held aside until the next
  // add, drop or open of this TTable, or its end: an add of the same name that fails puts them
  // back, any other of these removes them.
  void DeleteIndex(const std::string& name);

  // The .DB file the table names. Raises EDBEngineError when its alias cannot be resolved.
  std::filesystem::path TablePath() const;

 private:
  void RequireClosed() const;
  // Checks the locked table `p` (the path Open resolved once) on the index it is set to.
  void OpenOnIndex(const std::filesystem::path& p);
  void BuildIndex(const std::filesystem::path& p, const std::string& name,
                  const std::string& fields, TIndexOptions options, const std::string& descFields);

  std::string databaseName_, tableName_, indexName_;
  bool exclusive_ = false;
  bool active_ = false;
  TableLock lock_;  // held while the table is open
  TIndexDefs indexDefs_;
  DroppedIndex dropped_;  // what the last DeleteIndex took away
};

}  // namespace engine
