#include "engine/paradox/table_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

namespace {

int Retrying(int (*call)(int, int), int fd, int op) {
  int rc;
  do {
    rc = call(fd, op);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// An fcntl() lock of `type` over the whole file, owned by the open file description (not the
// process), so that it lives and dies with `fd` as the flock() lock does.
int SetRangeLock(int fd, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;  // to the end of any file size
  int rc;
  do {
    rc = ::fcntl(fd, F_OFD_SETLK, &range);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// Whether an fcntl() lock of `type` over the whole file would conflict with one that another
// holder has.
bool RangeLockWouldConflict(int fd, short type, int& err) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &range) != 0) {
    err = errno;
    return true;
  }
  err = 0;
  return range.l_type != F_UNLCK;
}

DBIResult LockStatus(int err) {
  return err == EWOULDBLOCK || err == EAGAIN || err == EACCES ? DBIERR_TABLEINUSE : DBIERR_LOCKED;
}

}  // namespace

TableLock::~TableLock() { Release(); }

void TableLock::Release() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);  // also releases the fcntl() lock of this open file description
    fd_ = -1;
  }
}

DBIResult TableLock::Acquire(const std::filesystem::path& dbPath, Mode mode) {
  Release();
  const bool exclusive = mode == Mode::Exclusive;
  // An exclusive fcntl() lock needs a file open for writing; a file this process may not
  // write is opened for reading and held with a shared one, after testing that no one else
  // holds any.
  int fd = -1;
  if (exclusive) fd = ::open(dbPath.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  const bool writable = fd >= 0;
  if (!writable) fd = ::open(dbPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return DBIERR_NOSUCHTABLE;
    if (errno == EISDIR) return DBIERR_NOTAFILE;
    return Failure(DBIERR_OSACCESS, dbPath.string());
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return DBIERR_NOTAFILE;
  }
  if (Retrying(::flock, fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return LockStatus(err);
  }
  int err = 0;
  if (exclusive && !writable) {
    if (RangeLockWouldConflict(fd, F_WRLCK, err)) {
      if (err == 0) err = EAGAIN;
    } else if (SetRangeLock(fd, F_RDLCK) != 0) {
      err = errno;
    }
  } else if (SetRangeLock(fd, exclusive ? F_WRLCK : F_RDLCK) != 0) {
    err = errno;
  }
  if (err != 0) {
    ::close(fd);
    return LockStatus(err);
  }
  fd_ = fd;
  return DBIERR_NONE;
}

}  // namespace engine
