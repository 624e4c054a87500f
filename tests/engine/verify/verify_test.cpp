// Verification of tables made by our writer and damaged on purpose: the level, the rows of the
// result table, the statuses of what cannot be verified, progress, and sharing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "engine/paradox/codepage.h"
#include "engine/paradox/index_tree.h"
#include "engine/session/findings.h"
#include "tests/engine/lock_holder.h"
#include "tests/engine/verify_catalogue.h"

namespace engine::testing {
namespace {

// Makes a sample table in the data folder, changes chosen bytes or files, runs Verify on it and
// compares the status, the level and the rows read back from VERIFY.DB. A status other than
// DBIERR_NONE means that no verification took place; damage that was found is a successful run
// with a level above 0. The parameterized suites take their damage from tables of cases, while the
// single tests cover row positions, the free list, arguments, progress and locks. Snapshot maps
// each file name in a folder to its bytes, so that two states of the folder can be compared whole.
std::map<std::string, std::vector<std::uint8_t>> Snapshot(const fs::path& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename()] = ReadAll(e.path());
  return files;
}

class VerifyCatalogueTest : public TableUtilityTest,
                            public ::testing::WithParamInterface<DamageCase> {};

TEST_P(VerifyCatalogueTest, GivesTheLevelAndNamesTheDamageWithoutChangingTheTable) {
  const DamageCase& c = GetParam();
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  c.damage(db);
  // Taken after the damage, so the comparison at the end covers only what the verifier does. It
  // also catches a file added to the folder or removed from it.
  const auto before = Snapshot(dataDir_);

  std::int32_t level = 0;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, c.level);
  const std::vector<ResultRow> rows = ReadResultTable(Result("VERIFY.DB"));
  // A level of 0 does not mean an empty result table: rows that are mere notes may be there, and
  // they must carry level 0 themselves.
  if (c.level == 0) {
    for (const ResultRow& r : rows) EXPECT_EQ(r.level, 0) << r.what;
  } else {
    EXPECT_TRUE(HasRow(rows, c.finding)) << c.finding;
    // The level given to the caller must be that of the worst row, so a row above it or a level
    // that no row explains fails here.
    int highest = 0;
    for (const ResultRow& r : rows) highest = std::max(highest, r.level);
    EXPECT_EQ(highest, c.level);
  }
  EXPECT_EQ(Snapshot(dataDir_), before);
}

INSTANTIATE_TEST_SUITE_P(Damage, VerifyCatalogueTest, ::testing::ValuesIn(DamageCatalogue()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableUtilityTest, RowsSayWhereTheDamageIs) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  // RecordAt counts blocks from 1 and records from 0, while the result table counts both from 1:
  // index 5 in block 2 is expected back as record 6. Only the four bytes of the date change, which
  // is why exactly one row is expected.
  Edit(db, [](auto& b) { std::fill_n(b.begin() + RecordAt(b, 2, 5) + kDateOffset, 4, 0xFF); });
  std::int32_t level = 0;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  const std::vector<ResultRow> rows = ReadResultTable(Result("VERIFY.DB"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].file, "CLIENTES.DB");
  EXPECT_EQ(rows[0].block, 2);
  EXPECT_EQ(rows[0].record, 6);
  EXPECT_EQ(rows[0].level, 1);
}

// Levels 2, 3 and 4: what the catalogue of repairable damage does not hold.
struct LevelCase {
  const char* name;
  std::function<void(const fs::path& db)> damage;
  int level;
  // Text looked for in the rows, so that the right level for another reason does not pass.
  const char* finding;
};

class VerifyLevelTest : public TableUtilityTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(VerifyLevelTest, GivesTheLevel) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  GetParam().damage(db);
  std::int32_t level = 0;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, GetParam().level);
  EXPECT_TRUE(HasRow(ReadResultTable(Result("VERIFY.DB")), GetParam().finding));
}

// The first two cases change the header, the type byte of a field at 0x78 and the record size in
// the word at 0. The other two leave the table whole and put a file beside it, named after the
// table's stem, such as ~rxnew_CLIENTES.DB; its single byte is no table, so its presence is what
// counts.
INSTANTIATE_TEST_SUITE_P(
    Levels, VerifyLevelTest,
    ::testing::Values(
        LevelCase{"unknown_field_type",
                  [](const fs::path& db) { Edit(db, [](auto& b) { b[0x78] = 0x7F; }); }, 3,
                  "descritores de campo"},
        LevelCase{"record_size_disagrees",
                  [](const fs::path& db) { Edit(db, [](auto& b) { SetU16(b, 0, 40); }); }, 3,
                  "reorganizada à mão"},
        LevelCase{"rebuild_work_file_left",
                  [](const fs::path& db) {
                    WriteAll(db.parent_path() / ("~rxnew_" + db.stem().string() + ".DB"), {1});
                  },
                  4, "não terminou"},
        LevelCase{"rebuild_journal_left",
                  [](const fs::path& db) {
                    WriteAll(db.parent_path() / ("~rxswap_" + db.stem().string() + ".txt"), {1});
                  },
                  4, "não terminou"}),
    [](const auto& info) { return std::string(info.param.name); });

// A .MB that cannot be opened (no file handle left for it): the blobs go unchecked, level 2.
// Run in a child process, whose file-handle limit leaves the verifier two handles: the lock
// and the table file.
TEST_F(TableUtilityTest, UncheckedBlobsGiveLevelTwo) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  // The lowered limit lasts for the life of a process, so it is set in a child; the parent keeps
  // its own handles and can read the result table afterwards.
  pid_t child = fork();
  if (child == 0) {
    int lowest = open("/dev/null", O_RDONLY);  // the lowest free handle, whatever stdin is
    close(lowest);
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The limit is one above the highest handle number allowed, not a count of free ones. If the
    // lowest free handle is 3, the limit becomes 5 and the verifier can open 3 and 4 only.
    limit.rlim_cur = static_cast<rlim_t>(lowest + 2);
    setrlimit(RLIMIT_NOFILE, &limit);
    std::int32_t level = -1;
    DBIResult rc = Verify(db, level);
    // The exit code is the one way back to the parent: the level itself, or 100 plus the low byte
    // of the status if Verify failed. _exit leaves out the exit handlers and buffered output
    // inherited from the test program.
    _exit(rc == DBIERR_NONE ? level : 100 + (rc & 0xFF));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_TRUE(HasRow(ReadResultTable(Result("VERIFY.DB")), "não foram verificados"));
}

// What cannot be verified at all: a status, no level, no result table.
struct StatusCase {
  const char* name;
  // Prepares the folder and returns the path to verify, which need not exist.
  std::function<fs::path(const fs::path& dir)> make;
  DBIResult status;
};

class VerifyStatusTest : public TableUtilityTest,
                         public ::testing::WithParamInterface<StatusCase> {};

TEST_P(VerifyStatusTest, GivesAStatusAndNoLevel) {
  const fs::path db = GetParam().make(dataDir_);
  // Starts at 0, so the -99 expected below is set within Verify before the engine is called, and a
  // refused table must leave it there.
  std::int32_t level = 0;
  EXPECT_EQ(Verify(db, level), GetParam().status);
  EXPECT_EQ(level, -99);
  EXPECT_FALSE(fs::exists(Result("VERIFY.DB")));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, VerifyStatusTest,
    ::testing::Values(
        StatusCase{"missing", [](const fs::path& d) { return d / "NADA.DB"; }, DBIERR_NOSUCHTABLE},
        StatusCase{"text_file",
                   [](const fs::path& d) {
                     WriteAll(d / "TEXTO.DB", std::vector<std::uint8_t>(300, 'a'));
                     return d / "TEXTO.DB";
                   },
                   DBIERR_NOTPARADOX},
        StatusCase{"short_file",
                   [](const fs::path& d) {
                     WriteAll(d / "CURTO.DB", {0, 1, 2});
                     return d / "CURTO.DB";
                   },
                   DBIERR_NOTPARADOX},
        StatusCase{"index_file",
                   [](const fs::path& d) {
                     MakeSampleTable(d / "T.DB", 10);
                     // A .PX belongs to a real table and is well formed, but it is an index and
                     // must not be taken for a table.
                     return *paradox::FindCompanion(d / "T.DB", "PX");
                   },
                   DBIERR_NOTPARADOX},
        StatusCase{"folder",
                   [](const fs::path& d) {
                     fs::create_directory(d / "PASTA.DB");
                     return d / "PASTA.DB";
                   },
                   DBIERR_NOTAFILE},
        StatusCase{"password_protected",
                   [](const fs::path& d) {
                     MakeSampleTable(d / "T.DB", 10);
                     // Only the header is marked as protected; the records stay as they were
                     // written, so the status has to come from the header.
                     Edit(d / "T.DB", [](auto& b) {
                       paradox::StoreU32(b.data() + 0x25, 0xFF00FF00);
                       paradox::StoreU32(b.data() + 0x5C, 0x0A25E09A);
                     });
                     return d / "T.DB";
                   },
                   DBIERR_PASSWORDPROTECTED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableUtilityTest, AFreeListIsWalkedApartFromTheChain) {
  // The last of the 8 blocks emptied and put on the free list, as Paradox does with a block
  // whose records are all deleted: the chain ends at block 7 and the header counts what it
  // holds; the .PX is written again over the shorter chain.
  const fs::path db = dataDir_ / "T.DB";
  MakeSampleTable(db);
  // What the eighth block holds once seven full blocks are taken off; the header's record count
  // must fall by this much, or the count itself would be a finding.
  const unsigned inLast = kRecords - 7 * kPerBlock;
  Edit(db, [&](auto& b) {
    SetU16(b, BlockAt(b, 7), 0);                                  // block 7 ends the chain
    SetU16(b, BlockAt(b, 8), 0);                                  // the list's only block
    SetU16(b, BlockAt(b, 8) + 2, 0);
    // This word is the offset of the last record from the first, so one record gives 0 and an
    // empty block gives minus one record size.
    SetU16(b, BlockAt(b, 8) + 4, static_cast<std::uint16_t>(-static_cast<int>(kRecordSize)));
    paradox::StoreU32(b.data() + 0x06, kRecords - inLast);
    // The chain now has 7 blocks and ends at block 7, and the word at 0x4D starts the free list at
    // block 8. The count of blocks in the file, at 0x0C, stays at 8 because the file is not
    // shortened.
    SetU16(b, 0x0A, 7);
    SetU16(b, 0x10, 7);
    SetU16(b, 0x4D, 8);
  });
  ASSERT_EQ(paradox::WritePrimaryIndex(db), DBIERR_NONE);
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);

  // The list led back into the chain is damage, named with the block it points to.
  Edit(db, [](auto& b) { SetU16(b, BlockAt(b, 8), 3); });
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 1);
  bool named = false;
  for (const ResultRow& r : ReadResultTable(Result("VERIFY.DB"))) {
    named = named || (r.what.find("blocos livres") != std::string::npos && r.block == 3);
  }
  EXPECT_TRUE(named);
}

TEST_F(TableUtilityTest, AnIndexFileCutShortIsNamedInItsFinding) {
  // The .PX holds fewer bytes than the blocks its header counts: the finding is about the .PX,
  // not about the table's own file.
  const fs::path db = dataDir_ / "T.DB";
  MakeSampleTable(db);
  const fs::path px = *paradox::FindCompanion(db, "PX");
  fs::resize_file(px, fs::file_size(px) - 1000);
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 1);
  const std::vector<ResultRow> rows = ReadResultTable(Result("VERIFY.DB"));
  // Without this, the loop below would pass on a result table with no rows.
  ASSERT_FALSE(rows.empty());
  for (const ResultRow& r : rows) {
    EXPECT_EQ(r.file, px.filename().string()) << r.what;
    EXPECT_EQ(r.what.find("truncad"), std::string::npos) << r.what;
  }
}

TEST_F(TableUtilityTest, RefusesBadArguments) {
  const fs::path db = dataDir_ / "T.DB";
  MakeSampleTable(db, 5);
  // One variable serves all the calls, so the single check at the end shows that none of the
  // refusals wrote a level.
  std::int32_t level = -99;
  EXPECT_EQ(TUVerifyTable(session_ + 1, db.c_str(), "PARADOX", "VERIFY.DB", 0, 0, &level),
            DBIERR_INVALIDHNDL);
  EXPECT_EQ(TUVerifyTable(session_, db.c_str(), "DBASE", "VERIFY.DB", 0, 0, &level),
            DBIERR_NOTSUPPORTED);
  // A result table goes into the private folder and nowhere else.
  for (const char* name : {"../VERIFY.DB", "/tmp/VERIFY.DB", "", "..", "a\\b.DB"}) {
    EXPECT_EQ(TUVerifyTable(session_, db.c_str(), "PARADOX", name, 0, 0, &level),
              DBIERR_INVALIDPARAM)
        << name;
  }
  EXPECT_EQ(TUVerifyTable(session_, nullptr, "PARADOX", "VERIFY.DB", 0, 0, &level),
            DBIERR_INVALIDPARAM);
  EXPECT_EQ(TUVerifyTable(session_, db.c_str(), "PARADOX", "VERIFY.DB", 0, 0, nullptr),
            DBIERR_INVALIDPARAM);
  EXPECT_EQ(level, -99);
  EXPECT_FALSE(fs::exists(tmp_.path() / "VERIFY.DB"));
}

TEST_F(TableUtilityTest, ReplacesTheResultTableOfAnEarlierRun) {
  const fs::path damaged = dataDir_ / "A.DB";
  const fs::path sound = dataDir_ / "B.DB";
  MakeSampleTable(damaged);
  MakeSampleTable(sound);
  // The header now counts 3 records, fewer than the blocks hold. The damaged table goes first, so
  // that rows left over from it would show up in the run on the sound one.
  Edit(damaged, [](auto& b) { paradox::StoreU32(b.data() + 6, 3); });
  std::int32_t level = 0;
  ASSERT_EQ(Verify(damaged, level), DBIERR_NONE);
  EXPECT_EQ(level, 1);
  EXPECT_FALSE(ReadResultTable(Result("VERIFY.DB")).empty());
  ASSERT_EQ(Verify(sound, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
  EXPECT_TRUE(ReadResultTable(Result("VERIFY.DB")).empty());
}

TEST_F(TableUtilityTest, ParadoxLockFilesAreNoted) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db, 10);
  WriteAll(dataDir_ / "pdoxusrs.lck", {0});
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
  const std::vector<ResultRow> rows = ReadResultTable(Result("VERIFY.DB"));
  // The lock file gives a row but does not raise the level: the table itself is sound.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].file, "pdoxusrs.lck");
  EXPECT_TRUE(HasRow(rows, "em uso por um programa Paradox"));
}

TEST_F(TableUtilityTest, AnEmptyTableVerifiesSound) {
  const fs::path db = dataDir_ / "VAZIA.DB";
  MakeSampleTable(db, 0);
  // Starts at -1, so the 0 expected below must have been written by the run.
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
}

TEST_F(TableUtilityTest, ManyDamagedRecordsGiveABoundedResultTable) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  Edit(db, [](auto& b) {
    for (unsigned n = 1; n <= 8; ++n) {
      // 18 records in each of the 8 blocks make the 144 rows expected below.
      for (unsigned r = 0; r < 18; ++r) std::fill_n(b.begin() + RecordAt(b, n, r) + kDateOffset, 4, 0xFF);
    }
  });
  FindingList list;
  std::int32_t level = 0;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 1);
  // 144 bad dates: every one is a row (below the per-kind limit).
  EXPECT_EQ(ReadResultTable(Result("VERIFY.DB")).size(), 144u);
  // The list is tried directly here: 450 findings that differ only in block number, from 0 up. The
  // first 200 become rows, and one more row stands for the other 250, carrying the block of the
  // first finding left out, which is 200.
  for (int i = 0; i < 450; ++i) list.Report({FindingLevel::Repairable, "x", "T.DB", i, 1});
  const std::vector<Finding> rows = list.rows();
  ASSERT_EQ(rows.size(), FindingList::kRowsPerKind + 1);
  EXPECT_EQ(rows.back().block, static_cast<std::int64_t>(FindingList::kRowsPerKind));
  EXPECT_NE(rows.back().what.find("250"), std::string::npos);
}

// Progress: phases 0, 1 and 2, each rising to 100.
std::uint8_t gProgressBuffer[kProgressBufferSize];
// Pairs of phase and percentage in order of arrival. They are global because the callback is a
// plain function with nowhere else to keep them, so a test must clear them before it starts.
std::vector<std::pair<int, int>> gReports;
std::uint32_t RecordProgress(std::uint32_t type, std::uint32_t, void* info) {
  const auto* p = static_cast<const std::uint8_t*>(info);
  // The percentage is a 16-bit number with its low byte first, so bytes 100 and 0 give 100. Calls
  // of other types are left out.
  if (type == cbGENPROGRESS) gReports.emplace_back(p[kProgressPhaseOffset], p[0] | p[1] << 8);
  return cbrUSEDEF;
}

TEST_F(TableUtilityTest, ReportsEachPhaseRisingToOneHundred) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  gReports.clear();
  ASSERT_EQ(DbiRegisterCallBack(0, cbGENPROGRESS, 0, kProgressBufferSize, gProgressBuffer,
                                &RecordProgress),
            DBIERR_NONE);
  std::int32_t level = 0;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  // A null function takes the callback off again, so that verifications in later tests do not
  // report into this buffer.
  ASSERT_EQ(DbiRegisterCallBack(0, cbGENPROGRESS, 0, kProgressBufferSize, gProgressBuffer, nullptr),
            DBIERR_NONE);
  for (int phase : {0, 1, 2}) {
    std::vector<int> seen;
    for (auto [ph, pct] : gReports) {
      if (ph == phase) seen.push_back(pct);
    }
    // Stops the test here if a phase never reported, since front and back of an empty vector are
    // undefined.
    ASSERT_FALSE(seen.empty()) << phase;
    EXPECT_EQ(seen.front(), 0) << phase;
    EXPECT_EQ(seen.back(), 100) << phase;
    // Equal neighbours pass: a percentage may be reported twice but must not fall.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << phase;
  }
  for (auto [ph, pct] : gReports) EXPECT_TRUE(ph == 0 || ph == 1 || ph == 2) << ph;
}

TEST_F(TableUtilityTest, VerifiesBesideReadersAndNotBesideAWriter) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  std::int32_t level = -1;
  {
    // The braces end the shared lock before the exclusive one is asked for; the two cannot be held
    // together on one file.
    LockHolder reader(db, LockKind::FlockShared);
    EXPECT_EQ(Verify(db, level), DBIERR_NONE);
    EXPECT_EQ(level, 0);
  }
  {
    LockHolder writer(db, LockKind::FlockExclusive);
    // Clears the 0 left by the run beside the reader, so that the check below shows the refused
    // run wrote no level.
    level = -99;
    EXPECT_EQ(Verify(db, level), DBIERR_TABLEINUSE);
    EXPECT_EQ(level, -99);
  }
}

}  // namespace
}  // namespace engine::testing
