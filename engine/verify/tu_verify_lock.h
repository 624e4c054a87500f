#pragma once
// The advisory lock a table-utility call holds on a table's data file while it works: shared
// while it reads the table, exclusive while it changes it. Another process holding the table
// in a way that conflicts makes the call fail at once with DBIERR_TABLEINUSE.
#include <filesystem>

#include "engine/status.h"

namespace engine {

class TableLock {
 public:
  enum class Mode { Shared, Exclusive };

  TableLock() = default;
  ~TableLock();  // releases the lock
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  // DBIERR_NOSUCHTABLE, DBIERR_NOTAFILE, DBIERR_OSACCESS as opening the file gives them;
  // DBIERR_TABLEINUSE when the lock conflicts with another holder.
  DBIResult Acquire(const std::filesystem::path& dbPath, Mode mode);
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace engine
