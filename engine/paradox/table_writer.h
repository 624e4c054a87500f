#pragma once
// Creates a Paradox table: the .DB, its .PX when keyed and its .MB when it has blob fields.
// Every file is written under a temporary name beside the target, flushed to disk and renamed
// into place by Finish: a failure never leaves a half-written table under the real name. While
// records come in key order (or the table has no key), each full block goes to the .DB's
// temporary file as records arrive, so that memory holds about a block; from the first key out
// of order on, every record is held until Finish sorts them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/paradox/field_types.h"
#include "engine/paradox/header.h"
#include "engine/paradox/value.h"
#include "engine/status.h"

namespace engine::paradox {

struct TableSpec {
  int level = 7;                 // 3, 4, 5 or 7
  unsigned blockSizeKB = 2;      // 1, 2, 3, 4, 8, 16 or 32
  std::vector<FieldDef> fields;  // names in UTF-8
  unsigned keyFieldCount = 0;    // the leading fields that form the primary key; 0 = unkeyed
  std::string sortOrderName = "ascii";
  std::uint16_t codePage = 1252;  // ignored for level 3, which records none
  // The name recorded inside the header, UTF-8; empty: the .DB's own file name.
  std::string tableName;
  // A rebuild's table keeps the header of the table it replaces (FileHeaderLayout::kept): its
  // version byte, its code page and sort order as recorded, known to the engine or not. The
  // field names are then in that code page already and go over byte for byte.
  std::shared_ptr<const TableHeader> keptHeader;
};

enum class IfExists { Fail, Replace };

class TableWriter {
 public:
  TableWriter();
  ~TableWriter();  // without Finish, nothing is written
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // Checks the table description and prepares the table at `dbPath` (a path ending in .DB).
  // Nothing is written under the table's name before Finish. DBIERR_INVALIDPARAM, DBIERR_TABLELEVEL, DBIERR_UNKNOWNFLDTYPE,
  // DBIERR_RECTOOBIG, DBIERR_INVALIDKEY (blob key fields, more than 16), DBIERR_FILEEXISTS
  // (IfExists::Fail), DBIERR_UNKNOWNCOLLATION (alpha key under a sort order whose key order
  // is not known for any key).
  DBIResult Create(const std::filesystem::path& dbPath, const TableSpec& spec,
                   IfExists ifExists = IfExists::Fail);

  // Adds one record: one value per field, in field order. A null "+" value gets the next
  // number. On any failure the record is not added: DBIERR_BADVALUE, DBIERR_INVALIDPARAM
  // (wrong number of values), DBIERR_KEYVIOL (a key already present),
  // DBIERR_UNKNOWNCOLLATION (an alpha key whose place under the sort order is not certain),
  // DBIERR_TABLEFULL.
  DBIResult Append(const std::vector<Value>& record);
  // The same with the record's fields other than blobs as `stored` holds them (recordSize
  // bytes in this table's layout), kept byte for byte; its blobs come from `record`.
  DBIResult AppendStored(const std::uint8_t* stored, const std::vector<Value>& record);

  // After Create, for a table whose .MB stays as it is beside it: blob values are given as the field's
  // stored bytes (its leader and its reference into that file) and written as they are; no
  // .MB is written and the one there is not removed.
  void KeepBlobFile();

  // Sorts a keyed table's records by key, writes the files atomically and closes the writer.
  // With IfExists::Replace, index and blob files of the table it replaces that the new table
  // does not have are removed. A key repeated across the records that went to disk (in a table
  // too large to hold, out of key order) is found here: the later record is left out and
  // handed to `repeated`, its stored bytes; without `repeated`, Finish fails with
  // DBIERR_KEYVIOL and writes nothing.
  using RepeatedKeyVisitor = std::function<void(const std::uint8_t* record)>;
  DBIResult Finish(const RepeatedKeyVisitor& repeated = {});

  std::uint64_t recordCount() const;

 private:
  DBIResult Add(const std::vector<Value>& record, const std::uint8_t* stored);
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace engine::paradox
