// The table lock against other holders of each kind: flock() locks, fcntl() locks on a byte
// range past the end of the file (as Samba and Paradox programs under Wine take them) and
// open-file-description locks over the whole file.
#include "engine/paradox/table_lock.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "tests/engine/lock_holder.h"
#include "tests/engine/unprivileged.h"

namespace engine {
namespace {

using engine::testing::AsUnprivilegedUser;
using engine::testing::LockHolder;
using engine::testing::LockKind;
using engine::testing::LockKindName;
using paradox::testing::TempDir;
using paradox::testing::WriteAll;

// Whether another process may take a lock of `kind` on the file now.
bool OthersMayTake(const std::filesystem::path& db, LockKind kind) {
  pid_t child = fork();
  if (child == 0) {
    int fd = open(db.c_str(), O_RDWR);
    _exit(fd >= 0 && engine::testing::TakeLock(fd, kind) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct LockCase {
  LockKind held;
  DBIResult shared;     // what a reader gets beside the holder
  DBIResult exclusive;  // what a writer gets
};

TEST(TableLock, ConflictsWithHoldersOfEitherKind) {
  TempDir dir;
  const auto db = dir / "CLIENTES.DB";
  WriteAll(db, std::vector<std::uint8_t>(2048, 0));
  const LockCase cases[] = {
      {LockKind::FlockShared, DBIERR_NONE, DBIERR_TABLEINUSE},
      {LockKind::FlockExclusive, DBIERR_TABLEINUSE, DBIERR_TABLEINUSE},
      {LockKind::RangeRead, DBIERR_NONE, DBIERR_TABLEINUSE},
      {LockKind::RangeWrite, DBIERR_TABLEINUSE, DBIERR_TABLEINUSE},
      {LockKind::OfdRead, DBIERR_NONE, DBIERR_TABLEINUSE},
      {LockKind::OfdWrite, DBIERR_TABLEINUSE, DBIERR_TABLEINUSE},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(LockKindName(c.held));
    {
      LockHolder other(db, c.held);
      TableLock lock;
      EXPECT_EQ(lock.Acquire(db, TableLock::Mode::Shared), c.shared);
      EXPECT_EQ(lock.Acquire(db, TableLock::Mode::Exclusive), c.exclusive);
    }
    // Once the holder has gone, both are granted.
    TableLock lock;
    EXPECT_EQ(lock.Acquire(db, TableLock::Mode::Exclusive), DBIERR_NONE);
    lock.Release();
    EXPECT_EQ(lock.Acquire(db, TableLock::Mode::Shared), DBIERR_NONE);
  }
}

TEST(TableLock, HeldLocksKeepOthersOutOfBothKinds) {
  TempDir dir;
  const auto db = dir / "CLIENTES.DB";
  WriteAll(db, std::vector<std::uint8_t>(2048, 0));
  {
    TableLock reading;
    ASSERT_EQ(reading.Acquire(db, TableLock::Mode::Shared), DBIERR_NONE);
    EXPECT_TRUE(OthersMayTake(db, LockKind::FlockShared));
    EXPECT_TRUE(OthersMayTake(db, LockKind::OfdRead));
    EXPECT_FALSE(OthersMayTake(db, LockKind::FlockExclusive));
    EXPECT_FALSE(OthersMayTake(db, LockKind::RangeWrite));
    EXPECT_FALSE(OthersMayTake(db, LockKind::OfdWrite));
  }
  {
    TableLock writing;
    ASSERT_EQ(writing.Acquire(db, TableLock::Mode::Exclusive), DBIERR_NONE);
    for (LockKind kind : {LockKind::FlockShared, LockKind::RangeRead, LockKind::OfdRead,
                          LockKind::FlockExclusive, LockKind::RangeWrite, LockKind::OfdWrite}) {
      EXPECT_FALSE(OthersMayTake(db, kind)) << LockKindName(kind);
    }
  }
  EXPECT_TRUE(OthersMayTake(db, LockKind::OfdWrite));  // released with the lock object
}

TEST(TableLock, AFileOpenOnlyForReadingIsStillHeldExclusively) {
  // A data file the operator may only read: the exclusive lock still sees a reader's lock
  // held elsewhere, and keeps writers out while it is held.
  SKIP_UNLESS_ROOT();
  TempDir dir;
  const auto db = dir / "CLIENTES.DB";
  WriteAll(db, std::vector<std::uint8_t>(2048, 0));
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(db.c_str(), 0644), 0);
  {
    LockHolder other(db, LockKind::OfdRead);
    EXPECT_EQ(AsUnprivilegedUser([&] {
                TableLock lock;
                return lock.Acquire(db, TableLock::Mode::Exclusive) == DBIERR_TABLEINUSE ? 0 : 1;
              }),
              0);
  }
  // While the operator holds it, a program that may write the file is refused its locks.
  int held[2], done[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t holder = fork();
  if (holder == 0) {
    close(held[0]);
    close(done[1]);
    _exit(AsUnprivilegedUser([&] {
      TableLock lock;
      const char c = lock.Acquire(db, TableLock::Mode::Exclusive) == DBIERR_NONE ? 'y' : 'n';
      (void)!write(held[1], &c, 1);
      char wait = 0;
      (void)!read(done[0], &wait, 1);
      return 0;
    }));
  }
  close(held[1]);
  close(done[0]);
  char c = 0;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  for (LockKind kind : {LockKind::FlockShared, LockKind::RangeWrite, LockKind::OfdWrite}) {
    EXPECT_FALSE(OthersMayTake(db, kind)) << LockKindName(kind);
  }
  close(done[1]);
  close(held[0]);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(OthersMayTake(db, LockKind::OfdWrite));
}

}  // namespace
}  // namespace engine
