/*
 * Holds a table by keeping its file open under a non-blocking flock. The descriptor in fd_ stands
 * for the lock, from a successful Acquire until Release closes it.
 */
#include "engine/table_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

DBIResult TableLock::Acquire(const std::filesystem::path& tablePath, bool exclusive) {
  // An earlier lock is given up first, so a failed Acquire leaves nothing held.
  Release();
  int fd = ::open(tablePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return DBIERR_NOSUCHTABLE;
    if (errno == EACCES || errno == EPERM) return DBIERR_OSACCESS;
    return DBIERR_READERR;
  }
  int rc;
  do {
    rc = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved because close may change errno.
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return exclusive ? DBIERR_TABLEINUSE : DBIERR_LOCKED;
    return DBIERR_LOCKED;
  }
  fd_ = fd;
  return DBIERR_NONE;
}

void TableLock::Release() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing the file releases its lock
    fd_ = -1;
  }
}

}  // namespace engine
