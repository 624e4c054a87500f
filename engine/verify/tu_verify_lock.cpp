/*
 * Takes a non-blocking flock on the data file through a descriptor of its own and keeps both until
 * Release, the destructor or the next Acquire.
 */
#include "engine/verify/tu_verify_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

TableLock::~TableLock() { Release(); }

void TableLock::Release() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

DBIResult TableLock::Acquire(const std::filesystem::path& dbPath, Mode mode) {
  Release();
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO, which the file type test then
  // turns away.
  int fd = ::open(dbPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return DBIERR_NOSUCHTABLE;
    return DBIERR_OSACCESS;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return DBIERR_NOTAFILE;
  }
  const int op = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  int rc;
  do {
    rc = ::flock(fd, op);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // close may change errno, so it is saved first.
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? DBIERR_TABLEINUSE : DBIERR_LOCKED;
  }
  fd_ = fd;
  return DBIERR_NONE;
}

}  // namespace engine
