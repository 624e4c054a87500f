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

class LockHolder {
 public:
  // `op` is LOCK_SH or LOCK_EX; returns once the child holds the lock.
  LockHolder(const std::filesystem::path& db, int op) {
    int ready[2], done[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(done), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);
      int fd = open(db.c_str(), O_RDONLY);
      char c = flock(fd, op) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(done[0], &c, 1);
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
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
