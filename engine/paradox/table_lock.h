#pragma once
// The advisory lock an engine call holds on a table's data file while it works: shared while
// it reads the table, exclusive while it changes it. Programs that share tables on Linux lock
// in one of two ways: flock() (this engine, many Linux programs) or fcntl() byte-range locks
// (Samba serving Windows clients, Paradox programs run under Wine). The lock is taken in both
// ways at once, over the whole file, so a holder of either kind that conflicts makes the call
// fail at once with DBIERR_TABLEINUSE.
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
  // DBIERR_TABLEINUSE when the lock conflicts with another holder of either kind;
  // DBIERR_LOCKED when the file system takes no lock of one of the kinds.
  DBIResult Acquire(const std::filesystem::path& dbPath, Mode mode);
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace engine
