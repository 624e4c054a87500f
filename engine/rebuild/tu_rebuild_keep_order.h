#pragma once
// Writes a keyed table whose records keep the order they are given in, for a rebuild under a
// sort order whose collation the engine does not know: the records stay in the order the old
// file held them along its chain, nothing is re-sorted, and a key repeats only when its bytes
// do. The .PX is built over the blocks as written. Files are written under temporary names,
// flushed and renamed into place, the .DB last.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/paradox/table_writer.h"
#include "engine/paradox/value.h"
#include "engine/status.h"

namespace engine {

class OrderKeepingWriter {
 public:
  OrderKeepingWriter();
  ~OrderKeepingWriter();

  // `spec` as for paradox::TableWriter; its sort order may be any the format names.
  // DBIERR_INVALIDPARAM for a spec the format cannot hold.
  DBIResult Create(const std::filesystem::path& dbPath, const paradox::TableSpec& spec);
  // As paradox::TableWriter::KeepBlobFile.
  void KeepBlobFile();
  // One value per field. DBIERR_KEYVIOL when the key's bytes repeat an earlier record's,
  // DBIERR_BADVALUE, DBIERR_TABLEFULL; the record is then not added.
  DBIResult Append(const std::vector<paradox::Value>& values);
  DBIResult Finish();

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace engine
