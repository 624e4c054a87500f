// Putting the rebuilt table in place: what makes a rebuild refuse before it touches anything
// (a sticky folder that keeps the operator from replacing another user's data file, a file
// whose mode says read-only), a rename that fails after the first ones were done and is put
// back, the mode, owner and group of the files replaced, and table files that are symbolic
// links.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "engine/rebuild/tu_rebuild_swap.h"
#include "engine/access/table_names.h"
#include "tests/engine/rebuild_fixture.h"
#include "tests/engine/unprivileged.h"

namespace engine::testing {
namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// The table's files by name.
Files Snapshot(const fs::path& dir) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadAll(e.path());
  }
  return files;
}

struct stat StatOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st;
}

class RebuildInstallTest : public TableUtilityTest {
 protected:
  // Lets user nobody reach the test's folders and write the engine's private folder.
  void OpenToTheOperator() {
    ASSERT_EQ(::chmod(tmp_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(privateDir_.c_str(), kUnprivilegedUser, kUnprivilegedGroup), 0);
  }
  // The rebuild as user nobody: its status as far as a refusal goes (DBIERR_REBUILDFAILED for
  // any other failure, the child's included).
  DBIResult RebuildAsTheOperator(const fs::path& db) {
    const int code = AsUnprivilegedUser([&] {
      const DBIResult rc = RebuildAsTheWindowDoes(session_, db);
      return rc == DBIERR_NONE ? 0 : rc == DBIERR_OSACCESS ? 1 : 2;
    });
    return code == 0 ? DBIERR_NONE : code == 1 ? DBIERR_OSACCESS : DBIERR_REBUILDFAILED;
  }
  // The rows of the rebuild's error table that name `file`.
  std::vector<ResultRow> RowsNaming(const std::string& file) {
    std::vector<ResultRow> named;
    for (const ResultRow& r : ReadResultTable(Result("Rebuild.DB"))) {
      if (r.file == file) named.push_back(r);
    }
    return named;
  }
};

TEST_F(RebuildInstallTest, ASharedStickyFolderWhereTheDataFileIsAnotherUsersRefusesUntouched) {
  SKIP_UNLESS_ROOT();
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  // The folder is everyone's with the sticky bit; the operator owns the companions, root owns
  // the data file, which anyone may write but only its owner may replace.
  OpenToTheOperator();
  ASSERT_EQ(::chmod(dataDir_.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(db.c_str(), 0666), 0);
  for (const char* companion : {"CLIENTES.PX", "CLIENTES.MB"}) {
    ASSERT_EQ(::chown((dataDir_ / companion).c_str(), kUnprivilegedUser, kUnprivilegedGroup), 0);
  }
  const Files before = Snapshot(dataDir_);

  // Refused whole, as often as it is tried: nothing replaced, no remains, no backup.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(RebuildAsTheOperator(db), DBIERR_OSACCESS);
    EXPECT_EQ(Snapshot(dataDir_), before);
    EXPECT_TRUE(FindRebuildLeftovers(db).empty());
    EXPECT_FALSE(fs::exists(privateDir_ / "Backup.Db"));
    const std::vector<ResultRow> named = RowsNaming("CLIENTES.DB");
    ASSERT_EQ(named.size(), 1u);
    EXPECT_TRUE(HasRow(named, "de outro usuário"));
  }
  // The table is sound and whole: its owner rebuilds it.
  EXPECT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
}

TEST_F(RebuildInstallTest, AResultFolderThatCannotBeWrittenRefusesBeforeAnythingIsTouched) {
  SKIP_UNLESS_ROOT();
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  ASSERT_EQ(::chmod(tmp_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dataDir_.c_str(), 0777), 0);
  for (const auto& e : fs::directory_iterator(dataDir_)) ::chmod(e.path().c_str(), 0666);
  // The descriptor is filled beforehand; the operator may write the table's folder and files
  // but not the engine's private folder, where the backup and the result tables go.
  WindowDescriptor filled;
  ASSERT_EQ(FillDescriptorAsTheWindowDoes(session_, db, filled), DBIERR_NONE);
  CRTblDesc& desc = filled.desc;
  const Files before = Snapshot(dataDir_);
  EXPECT_EQ(AsUnprivilegedUser([&] {
              return TURebuildTable(session_, db.c_str(), "PARADOX", "Backup.Db", "KEYVIOL.DB",
                                    "PROBLEM.DB", &desc) == DBIERR_OSACCESS
                         ? 0
                         : 1;
            }),
            0);
  EXPECT_EQ(Snapshot(dataDir_), before);
  EXPECT_TRUE(FindRebuildLeftovers(db).empty());
  EXPECT_FALSE(fs::exists(privateDir_ / "Backup.Db"));
}

TEST_F(RebuildInstallTest, AFileWhoseModeSaysReadOnlyIsNotReplaced) {
  SKIP_UNLESS_ROOT();
  const fs::path db = dataDir_ / "CLIENTES.DB";
  // Which file is read-only, and who rebuilds: the operator, who may write the folder, and
  // root, who could write the file but honours its mode.
  struct Case {
    const char* file;
    bool asOperator;
  } cases[] = {{"CLIENTES.DB", true}, {"CLIENTES.PX", true}, {"CLIENTES.DB", false}};
  OpenToTheOperator();
  ASSERT_EQ(::chmod(dataDir_.c_str(), 0777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.asOperator ? " by the operator" : " by root"));
    MakeSampleTable(db);
    for (const auto& e : fs::directory_iterator(dataDir_)) ::chmod(e.path().c_str(), 0666);
    ASSERT_EQ(::chmod((dataDir_ / c.file).c_str(), 0444), 0);
    const Files before = Snapshot(dataDir_);
    const DBIResult rc = c.asOperator ? RebuildAsTheOperator(db)
                                      : RebuildAsTheWindowDoes(session_, db);
    EXPECT_EQ(rc, DBIERR_OSACCESS);
    EXPECT_EQ(Snapshot(dataDir_), before);
    EXPECT_EQ(StatOf(dataDir_ / c.file).st_mode & 07777, 0444u);
    EXPECT_TRUE(FindRebuildLeftovers(db).empty());
    const std::vector<ResultRow> named = RowsNaming(c.file);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_TRUE(HasRow(named, "protegido contra gravação"));
  }
}

// Makes the data file's rename fail once the index file is in place: the new data file
// becomes a folder, which no rename puts in place of a file.
void FailTheDataFileRename(const fs::path& db, const char* step, bool& done) {
  if (done || std::string(step) != "renamed") return;
  done = true;
  const fs::path work = RebuildWorkFile(db, "DB");
  fs::remove(work);
  fs::create_directory(work);
}

TEST_F(RebuildInstallTest, ARenameThatFailsAfterOthersWereDonePutsTheOldTableBack) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  Edit(db, [](auto& b) {  // out of order: the old table and the new one differ
    std::swap_ranges(b.begin() + RecordAt(b, 2, 1), b.begin() + RecordAt(b, 2, 2),
                     b.begin() + RecordAt(b, 2, 4));
  });
  const Files before = Snapshot(dataDir_);
  bool done = false;
  SetRebuildStepHook([&](const char* step) { FailTheDataFileRename(db, step, done); });
  const DBIResult rc = RebuildAsTheWindowDoes(session_, db);
  SetRebuildStepHook(nullptr);
  ASSERT_TRUE(done);
  EXPECT_EQ(rc, DBIERR_WRITEERR);
  EXPECT_EQ(Snapshot(dataDir_), before);  // the old .DB with its old .PX, byte for byte
  EXPECT_TRUE(FindRebuildLeftovers(db).empty());
  const std::vector<ResultRow> named = RowsNaming("CLIENTES.DB");
  ASSERT_EQ(named.size(), 1u);
  EXPECT_TRUE(HasRow(named, "ficou como estava"));
  // Nothing is left in the way of the next rebuild.
  EXPECT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
}

TEST_F(RebuildInstallTest, AKillWhileAFailedRenameIsPutBackLeavesOneWholeTable) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  Edit(db, [](auto& b) {
    std::swap_ranges(b.begin() + RecordAt(b, 2, 1), b.begin() + RecordAt(b, 2, 2),
                     b.begin() + RecordAt(b, 2, 4));
  });
  const Files original = Snapshot(dataDir_);
  const std::vector<std::string> oldKeys = KeysOf(db);
  std::vector<std::string> newKeys = oldKeys;
  std::sort(newKeys.begin(), newKeys.end());

  int killed = 0;
  for (int stopAt = 1; stopAt < 64; ++stopAt) {
    for (const auto& e : fs::directory_iterator(dataDir_)) fs::remove_all(e.path());
    for (const auto& [name, bytes] : original) WriteAll(dataDir_ / name, bytes);
    bool done = false;
    const int exit = RebuildInAChild(db, stopAt, [&](const char* step) {
      FailTheDataFileRename(db, step, done);
    });
    SCOPED_TRACE("stopped at step " + std::to_string(stopAt));
    const std::vector<std::string> keys = KeysOf(db);
    EXPECT_TRUE(keys == oldKeys || keys == newKeys);
    EXPECT_EQ(WrongBlobs(db), 0);
    if (exit != -1) {
      EXPECT_EQ(exit, 1);  // the rename failed and was put back
      EXPECT_EQ(Snapshot(dataDir_), original);
      break;
    }
    ++killed;
    // The next rebuild finishes putting back, or finishes the work; where the stop came
    // after the data file's work name became a folder, finishing meets the same failure and
    // puts the old table back. Either way a rebuild after it succeeds.
    if (RebuildAsTheWindowDoes(session_, db) != DBIERR_NONE) {
      EXPECT_EQ(Snapshot(dataDir_), original);
      EXPECT_TRUE(FindRebuildLeftovers(db).empty());
      ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
    }
    EXPECT_EQ(KeysOf(db), newKeys);
    EXPECT_TRUE(FindRebuildLeftovers(db).empty());
  }
  EXPECT_GE(killed, 10);
}

TEST_F(RebuildInstallTest, ReplacedFilesKeepTheirModeOwnerAndGroup) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  const bool root = ::geteuid() == 0;
  // A table of a group: readable and writable by its owner and group only.
  for (const char* file : {"CLIENTES.DB", "CLIENTES.PX"}) {
    ASSERT_EQ(::chmod((dataDir_ / file).c_str(), 0660), 0);
    if (root) {
      ASSERT_EQ(::chown((dataDir_ / file).c_str(), kUnprivilegedUser, kUnprivilegedGroup), 0);
    }
  }
  const ino_t oldInode = StatOf(db).st_ino;
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_NE(StatOf(db).st_ino, oldInode);  // a new file was put in its place
  for (const char* file : {"CLIENTES.DB", "CLIENTES.PX"}) {
    SCOPED_TRACE(file);
    const struct stat st = StatOf(dataDir_ / file);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    if (root) {
      EXPECT_EQ(st.st_uid, kUnprivilegedUser);
      EXPECT_EQ(st.st_gid, kUnprivilegedGroup);
    }
  }
  if (!root) std::cout << "owner and group not checked: they can be given only as root\n";
}

TEST_F(RebuildInstallTest, ATableFileThatIsALinkKeepsItsLinkAndItsTargetIsReplaced) {
  // The data file and its index live in another folder; the table's folder holds links.
  const fs::path store = tmp_.path() / "guardado";
  fs::create_directories(store);
  MakeSampleTable(store / "CLIENTES.DB");
  Edit(store / "CLIENTES.DB", [](auto& b) {
    std::swap_ranges(b.begin() + RecordAt(b, 2, 1), b.begin() + RecordAt(b, 2, 2),
                     b.begin() + RecordAt(b, 2, 4));
  });
  const fs::path db = dataDir_ / "CLIENTES.DB";
  fs::create_symlink(store / "CLIENTES.DB", db);
  fs::create_symlink("../guardado/CLIENTES.PX", dataDir_ / "CLIENTES.PX");
  fs::copy_file(store / "CLIENTES.MB", dataDir_ / "CLIENTES.MB");
  const std::vector<std::uint8_t> oldDb = ReadAll(db);

  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_TRUE(fs::is_symlink(db));
  EXPECT_EQ(fs::read_symlink(db), store / "CLIENTES.DB");
  EXPECT_TRUE(fs::is_symlink(dataDir_ / "CLIENTES.PX"));
  EXPECT_EQ(fs::read_symlink(dataDir_ / "CLIENTES.PX"), "../guardado/CLIENTES.PX");
  // The targets hold the new table, in key order; the backup holds the old one.
  std::vector<std::string> keys = KeysOf(store / "CLIENTES.DB");
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(keys.size(), std::size_t(kRecords));
  EXPECT_NE(ReadAll(store / "CLIENTES.DB"), oldDb);
  EXPECT_EQ(ReadAll(privateDir_ / "Backup.Db"), oldDb);
  EXPECT_FALSE(fs::is_symlink(privateDir_ / "Backup.Db"));
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
  EXPECT_TRUE(FindRebuildLeftovers(db).empty());
  for (const auto& e : fs::directory_iterator(store)) {
    EXPECT_FALSE(IsEngineWorkFile(e.path().filename().string())) << e.path();
  }
}

TEST_F(RebuildInstallTest, ALinkIntoAnotherFileSystemIsRefusedUntouched) {
  // A rename cannot put the new file there; the test needs a second file system to point at.
  const fs::path other = "/dev/shm";
  struct stat otherFs {}, here {};
  if (::stat(other.c_str(), &otherFs) != 0 || ::stat(dataDir_.c_str(), &here) != 0 ||
      otherFs.st_dev == here.st_dev) {
    GTEST_SKIP() << "no second file system at " << other;
  }
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  const fs::path store = other / ("rx-test-" + std::to_string(::getpid()) + ".px");
  fs::copy_file(dataDir_ / "CLIENTES.PX", store);
  fs::remove(dataDir_ / "CLIENTES.PX");
  fs::create_symlink(store, dataDir_ / "CLIENTES.PX");
  const std::vector<std::uint8_t> oldPx = ReadAll(store);
  const Files before = Snapshot(dataDir_);

  EXPECT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NOTSUPPORTED);
  EXPECT_EQ(Snapshot(dataDir_), before);
  EXPECT_EQ(ReadAll(store), oldPx);
  EXPECT_TRUE(fs::is_symlink(dataDir_ / "CLIENTES.PX"));
  EXPECT_EQ(RowsNaming(store.string()).size(), 1u);
  fs::remove(store);
}

}  // namespace
}  // namespace engine::testing
