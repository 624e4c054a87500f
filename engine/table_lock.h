#pragma once
// The OS advisory lock a table is held under: shared while it is open for reading, exclusive
// while it is open exclusively or while its indexes change. The lock is taken on the .DB file.
#include <filesystem>

#include "engine/status.h"

namespace engine {

class TableLock {
 public:
  TableLock() = default;
  ~TableLock() { Release(); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  // Takes the lock without waiting. DBIERR_TABLEINUSE when an exclusive lock is asked for a
  // table someone holds, DBIERR_LOCKED when a shared one is asked for a table held
  // exclusively; the file's own status (DBIERR_NOSUCHTABLE, ...) when it cannot be opened.
  DBIResult Acquire(const std::filesystem::path& tablePath, bool exclusive);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace engine
