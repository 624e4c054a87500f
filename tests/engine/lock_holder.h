#pragma once
// A child process that holds a table's data file with a lock of a given kind, as another
// program sharing the folder would, until the holder goes out of scope.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace engine::testing {

// The ways other programs hold a table: flock() as this engine and Linux programs do; fcntl()
// byte-range locks as Samba and programs under Wine do, both the process-owned kind on a few
// bytes past the end of the file (where Paradox programs put their locks) and the
// open-file-description kind over the whole file.
enum class LockKind { FlockShared, FlockExclusive, RangeRead, RangeWrite, OfdRead, OfdWrite };

inline const char* LockKindName(LockKind kind) {
  switch (kind) {
    case LockKind::FlockShared: return "flock shared";
    case LockKind::FlockExclusive: return "flock exclusive";
    case LockKind::RangeRead: return "fcntl read range";
    case LockKind::RangeWrite: return "fcntl write range";
    case LockKind::OfdRead: return "OFD read";
    case LockKind::OfdWrite: return "OFD write";
  }
  return "?";
}

inline bool TakeLock(int fd, LockKind kind) {
  struct flock range {};
  range.l_whence = SEEK_SET;
  switch (kind) {
    case LockKind::FlockShared: return flock(fd, LOCK_SH | LOCK_NB) == 0;
    case LockKind::FlockExclusive: return flock(fd, LOCK_EX | LOCK_NB) == 0;
    case LockKind::RangeRead:
    case LockKind::RangeWrite:
      range.l_type = kind == LockKind::RangeRead ? F_RDLCK : F_WRLCK;
      range.l_start = 0x40000000;
      range.l_len = 1;
      return fcntl(fd, F_SETLK, &range) == 0;
    case LockKind::OfdRead:
    case LockKind::OfdWrite:
      range.l_type = kind == LockKind::OfdRead ? F_RDLCK : F_WRLCK;
      return fcntl(fd, F_OFD_SETLK, &range) == 0;
  }
  return false;
}

class LockHolder {
 public:
  // Returns once the child holds the lock.
  LockHolder(const std::filesystem::path& db, LockKind kind) {
    int ready[2], done[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(done), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);
      int fd = open(db.c_str(), O_RDWR);
      if (fd < 0) fd = open(db.c_str(), O_RDONLY);  // enough for the read kinds
      char c = fd >= 0 && TakeLock(fd, kind) ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(done[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y') << LockKindName(kind);
    close(ready[0]);
  }
  ~LockHolder() {
    close(done_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  pid_t pid_ = -1;
  int done_ = -1;
};

}  // namespace engine::testing
