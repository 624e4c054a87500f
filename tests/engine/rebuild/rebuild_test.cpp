// Rebuilding the damaged tables of the catalogue: a table that verifies sound afterwards,
// every readable record kept or set aside, the backup, refusal of a table in use, and a
// rebuild stopped by SIGKILL at each of its steps.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/paradox/codepage.h"
#include "engine/rebuild/tu_rebuild_swap.h"
#include "tests/engine/lock_holder.h"
#include "tests/engine/rebuild_fixture.h"
#include "tests/engine/verify_catalogue.h"
#include "tests/engine/verify_secondary.h"

namespace engine::testing {
namespace {

using Files = std::map<std::string, std::vector<std::uint8_t>>;

Files Snapshot(const fs::path& dir, const std::string& base) {
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().stem() == base) files[e.path().extension().string()] = ReadAll(e.path());
  }
  return files;
}

// A descriptor over `fields` and `indexes`, its error table "Rebuild.DB" and nothing else set:
// room for TUFillCRTblDesc to fill.
CRTblDesc DescriptorOver(std::vector<FLDDesc>& fields, std::vector<IDXDesc>& indexes) {
  CRTblDesc desc{};
  std::strcpy(desc.szErrTblName, "Rebuild.DB");
  desc.iFldCount = static_cast<std::uint16_t>(fields.size());
  desc.pfldDesc = fields.data();
  desc.iIdxCount = static_cast<std::uint16_t>(indexes.size());
  desc.pidxDesc = indexes.data();
  return desc;
}

std::set<std::string> AsSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

class RebuildCatalogueTest : public TableUtilityTest,
                             public ::testing::WithParamInterface<DamageCase> {};

TEST_P(RebuildCatalogueTest, LeavesASoundTableAndLosesNothing) {
  const DamageCase& c = GetParam();
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  c.damage(db);
  const Files damaged = Snapshot(dataDir_, "CLIENTES");

  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);

  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
  const std::vector<std::string> kept = KeysOf(db);
  EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
  EXPECT_EQ(AsSet(kept).size(), kept.size()) << "a key repeats in the rebuilt table";

  // Every record of the source that could be read is in the new table, whatever field of it
  // could not (the problem table then holds a copy of it as it was), or it repeats a key; a
  // record that could not be read has its block named.
  std::set<std::string> found = AsSet(kept);
  for (const std::string& k : KeysOf(Result("PROBLEM.DB"))) {
    EXPECT_TRUE(found.count(k)) << k << " only in PROBLEM.DB";
  }
  for (const std::string& k : KeysOf(Result("KEYVIOL.DB"))) found.insert(k);
  std::set<std::int64_t> namedBlocks;
  for (const ResultRow& r : ReadResultTable(Result("Rebuild.DB"))) namedBlocks.insert(r.block);
  for (int i = 0; i < kRecords; ++i) {
    const std::string key = KeyOf(i);
    if (c.destroyed.count(key)) continue;
    EXPECT_TRUE(found.count(key) || namedBlocks.count(i / kPerBlock + 1)) << key;
  }
  EXPECT_LE(kept.size(), std::size_t(kRecords));

  // The backup holds the files as they were, and no work file is left beside the table.
  const Files backup = Snapshot(privateDir_, "Backup");
  for (const auto& [ext, bytes] : damaged) {
    const std::string backupExt = ext == ".DB" ? ".Db" : ext;
    ASSERT_TRUE(backup.count(backupExt)) << ext;
    EXPECT_EQ(backup.at(backupExt), bytes) << ext;
  }
  EXPECT_TRUE(FindRebuildLeftovers(db).empty());
}

INSTANTIATE_TEST_SUITE_P(Damage, RebuildCatalogueTest, ::testing::ValuesIn(DamageCatalogue()),
                         [](const auto& info) { return std::string(info.param.name); });

// Where each set-aside record goes.
TEST_F(TableUtilityTest, RepeatedKeysAndImpossibleValuesAreSetAside) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  Edit(db, [](auto& b) {
    std::copy_n(b.begin() + RecordAt(b, 3, 1), 10, b.begin() + RecordAt(b, 3, 2));
    std::fill_n(b.begin() + RecordAt(b, 2, 5) + kDateOffset, 4, 0xFF);
  });
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_EQ(KeysOf(Result("KEYVIOL.DB")), std::vector<std::string>{KeyOf(2 * kPerBlock + 1)});
  // The record with the impossible date stays, its date blank; as it was, it is also set aside.
  EXPECT_EQ(KeysOf(Result("PROBLEM.DB")), std::vector<std::string>{KeyOf(kPerBlock + 5)});
  EXPECT_EQ(KeysOf(db).size(), std::size_t(kRecords - 1));
  const std::vector<ResultRow> errors = ReadResultTable(Result("Rebuild.DB"));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].block, 2);
  EXPECT_EQ(errors[0].record, 6);
  EXPECT_NE(errors[0].what.find("Dia"), std::string::npos) << errors[0].what;
  EXPECT_NE(errors[1].what.find("199 registros"), std::string::npos) << errors[1].what;

  // A second rebuild, of a sound table now, replaces the result tables.
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_TRUE(KeysOf(Result("KEYVIOL.DB")).empty());
  EXPECT_TRUE(KeysOf(Result("PROBLEM.DB")).empty());
  EXPECT_TRUE(ReadResultTable(Result("Rebuild.DB")).empty());
}

TEST_F(TableUtilityTest, SecondaryIndexesAreBuiltAnew) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  MakeSecondaryIndexOnQtd(db, kRecords - 50);  // stale
  // Records out of order, so that the data blocks change under the index.
  Edit(db, [](auto& b) {
    std::swap_ranges(b.begin() + RecordAt(b, 1, 0), b.begin() + RecordAt(b, 1, 1),
                     b.begin() + RecordAt(b, 4, 0));
  });
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 1);
  const auto oldX = ReadAll(dataDir_ / "CLIENTES.X02");
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  ASSERT_TRUE(fs::exists(dataDir_ / "CLIENTES.X02"));
  ASSERT_TRUE(fs::exists(dataDir_ / "CLIENTES.Y02"));
  EXPECT_NE(ReadAll(dataDir_ / "CLIENTES.X02"), oldX);
  EXPECT_EQ(ReadAll(privateDir_ / "Backup.X02"), oldX);
  EXPECT_TRUE(ReadResultTable(Result("Rebuild.DB")).empty());
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
  EXPECT_TRUE(FindRebuildLeftovers(db).empty());
}

TEST_F(TableUtilityTest, ASecondaryIndexThatCannotBeBuiltLeavesForTheBackupAndIsNamed) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  MakeSecondaryIndexOnQtd(db, kRecords);
  fs::remove(dataDir_ / "CLIENTES.Y02");  // the .X alone: nothing says how it was made whole
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_FALSE(fs::exists(dataDir_ / "CLIENTES.X02"));
  EXPECT_TRUE(fs::exists(privateDir_ / "Backup.X02"));
  std::set<std::string> named;
  for (const ResultRow& r : ReadResultTable(Result("Rebuild.DB"))) named.insert(r.file);
  EXPECT_EQ(named, std::set<std::string>{"CLIENTES.X02"});
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
}

TEST_F(TableUtilityTest, TheBackupHoldsTheOldFilesWhetherTheRebuildEndsOrFails) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  MakeSecondaryIndexOnQtd(db, kRecords);
  WriteAll(dataDir_ / "CLIENTES.TV", {1, 2, 3, 4});  // a companion the rebuild leaves in use
  const Files original = Snapshot(dataDir_, "CLIENTES");
  // Every backup file holds the old file's bytes and shares them with no other name, so that
  // nothing done to the table later changes the backup.
  auto expectBackupOfTheOriginal = [&] {
    for (const auto& [ext, bytes] : original) {
      SCOPED_TRACE(ext);
      const fs::path backup = privateDir_ / ((ext == ".DB" ? "Backup.Db" : "Backup" + ext));
      ASSERT_TRUE(fs::exists(backup));
      EXPECT_EQ(ReadAll(backup), bytes);
      EXPECT_EQ(fs::hard_link_count(backup), 1u);
    }
  };

  // Its key-violation table cannot be written (a folder has its name): the rebuild fails
  // after the backup, and the table keeps its files.
  fs::create_directory(privateDir_ / "KEYVIOL.DB");
  EXPECT_NE(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_EQ(Snapshot(dataDir_, "CLIENTES"), original);
  expectBackupOfTheOriginal();

  fs::remove(privateDir_ / "KEYVIOL.DB");
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  expectBackupOfTheOriginal();
  EXPECT_EQ(ReadAll(dataDir_ / "CLIENTES.TV"), original.at(".TV"));
  for (const auto& e : fs::directory_iterator(dataDir_)) {
    EXPECT_EQ(fs::hard_link_count(e.path()), 1u) << e.path();
  }
}

TEST_F(TableUtilityTest, ATableOpenElsewhereIsNotRebuiltNorTouched) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  Edit(db, [](auto& b) { paradox::StoreU32(b.data() + 6, 3); });
  const Files before = Snapshot(dataDir_, "CLIENTES");
  // The descriptor is filled while nobody holds the table; then a reader opens it.
  WindowDescriptor filled;
  ASSERT_EQ(FillDescriptorAsTheWindowDoes(session_, db, filled), DBIERR_NONE);
  CRTblDesc& desc = filled.desc;

  // Readers of each kind: this engine's and Linux programs' flock(), Samba's and Wine's
  // fcntl() ranges, open-file-description locks.
  for (LockKind kind : {LockKind::FlockShared, LockKind::RangeRead, LockKind::OfdRead}) {
    SCOPED_TRACE(LockKindName(kind));
    {
      LockHolder reader(db, kind);
      EXPECT_EQ(TURebuildTable(session_, db.c_str(), "PARADOX", "Backup.Db", "KEYVIOL.DB",
                               "PROBLEM.DB", &desc),
                DBIERR_TABLEINUSE);
    }
    EXPECT_EQ(Snapshot(dataDir_, "CLIENTES"), before);
    EXPECT_TRUE(FindRebuildLeftovers(db).empty());
    EXPECT_FALSE(fs::exists(privateDir_ / "Backup.Db"));
  }
  // Once the reader has gone, the same descriptor rebuilds the table.
  EXPECT_EQ(TURebuildTable(session_, db.c_str(), "PARADOX", "Backup.Db", "KEYVIOL.DB",
                           "PROBLEM.DB", &desc),
            DBIERR_NONE);
}

TEST_F(TableUtilityTest, ParadoxLockFilesBesideTheTableStopTheRebuildAndAreNamed) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db, 10);
  const Files before = Snapshot(dataDir_, "CLIENTES");
  for (const char* lockFile : {"PDOXUSRS.LCK", "paradox.lck", "Clientes.lck"}) {
    SCOPED_TRACE(lockFile);
    WriteAll(dataDir_ / lockFile, {0});
    EXPECT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_TABLEINUSE);
    EXPECT_EQ(Snapshot(dataDir_, "CLIENTES"), before);
    EXPECT_FALSE(fs::exists(privateDir_ / "Backup.Db"));
    const std::vector<ResultRow> rows = ReadResultTable(Result("Rebuild.DB"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, lockFile);
    EXPECT_TRUE(HasRow(rows, lockFile));
    fs::remove(dataDir_ / lockFile);
  }
  // A lock file of another table's name is no sign that this one is in use.
  WriteAll(dataDir_ / "OUTRA.LCK", {0});
  EXPECT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
}

TEST_F(TableUtilityTest, RefusesADescriptorThatIsNotTheTablesOwn) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db, 10);
  std::vector<FLDDesc> fields(4);
  std::vector<IDXDesc> indexes(1);
  CRTblDesc desc = DescriptorOver(fields, indexes);
  ASSERT_EQ(TUFillCRTblDesc(session_, &desc, db.c_str(), 0), DBIERR_NONE);
  auto rebuild = [&](const char* backup) {
    return TURebuildTable(session_, db.c_str(), "PARADOX", backup, "KEYVIOL.DB", "PROBLEM.DB",
                          &desc);
  };
  const Files before = Snapshot(dataDir_, "CLIENTES");
  fields[2].iFldType = 0x04;  // a date made a long: a restructure, not a rebuild
  EXPECT_EQ(rebuild("Backup.Db"), DBIERR_INVALIDPARAM);
  fields[2].iFldType = 0x02;
  indexes[0].iFldsInKey = 2;
  EXPECT_EQ(rebuild("Backup.Db"), DBIERR_INVALIDPARAM);
  indexes[0].iFldsInKey = 1;
  EXPECT_EQ(rebuild("../Backup.Db"), DBIERR_INVALIDPARAM);
  EXPECT_EQ(rebuild(nullptr), DBIERR_INVALIDPARAM);
  EXPECT_EQ(Snapshot(dataDir_, "CLIENTES"), before);
  EXPECT_EQ(TURebuildTable(session_, db.c_str(), "DBASE", "Backup.Db", "KEYVIOL.DB",
                           "PROBLEM.DB", &desc),
            DBIERR_NOTSUPPORTED);
  EXPECT_EQ(TURebuildTable(session_ + 1, db.c_str(), "PARADOX", "Backup.Db", "KEYVIOL.DB",
                           "PROBLEM.DB", &desc),
            DBIERR_INVALIDHNDL);
  // Field names may change.
  std::strcpy(fields[1].szName, "Quantidade");
  ASSERT_EQ(rebuild("Backup.Db"), DBIERR_NONE);
  paradox::TableReader reader;
  ASSERT_EQ(reader.Open(db), DBIERR_NONE);
  EXPECT_EQ(reader.fields()[1].name, "Quantidade");
}

// What the .VAL file and Paradox software match a table by survives the rebuild, and the
// autoincrement counter never goes back.
TEST_F(TableUtilityTest, KeepsTheCountersTheTableIsKnownBy) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  Edit(db, [](auto& b) {
    b[0x2E] = 0xE8;
    paradox::StoreU32(b.data() + 0x49, 777);
    paradox::StoreU32(b.data() + 0x60, 0x5F000000);
    paradox::StoreU16(b.data() + 0x64, 9);
    paradox::StoreU32(b.data() + 6, 3);  // and a damage to repair
  });
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  const std::vector<std::uint8_t> b = ReadAll(db);
  EXPECT_EQ(b[0x2E], 0xE8);
  EXPECT_EQ(paradox::LoadU32(b.data() + 0x49), 777u);
  EXPECT_EQ(paradox::LoadU32(b.data() + 0x60), 0x5F000000u);
  EXPECT_EQ(paradox::LoadU16(b.data() + 0x64), 9);
  EXPECT_EQ(paradox::LoadU32(b.data() + 6), std::uint32_t(kRecords));
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
}

TEST_F(TableUtilityTest, ResultTablesNeverTakeTheTablesOwnName) {
  // The table lives in the private folder under the name the backup would get.
  const fs::path db = privateDir_ / "Backup.DB";
  fs::create_directories(privateDir_);
  MakeSampleTable(db, 10);
  const Files before = Snapshot(privateDir_, "Backup");
  EXPECT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_INVALIDPARAM);
  EXPECT_EQ(Snapshot(privateDir_, "Backup"), before);
}

TEST_F(TableUtilityTest, AStructureThatCannotBeReadIsNotRebuilt) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db, 10);
  std::vector<FLDDesc> fields(4);
  std::vector<IDXDesc> indexes(1);
  CRTblDesc desc = DescriptorOver(fields, indexes);
  ASSERT_EQ(TUFillCRTblDesc(session_, &desc, db.c_str(), 0), DBIERR_NONE);
  Edit(db, [](auto& b) { b[0x78] = 0x7F; });
  const Files before = Snapshot(dataDir_, "CLIENTES");
  EXPECT_EQ(TURebuildTable(session_, db.c_str(), "PARADOX", "Backup.Db", "KEYVIOL.DB",
                           "PROBLEM.DB", &desc),
            DBIERR_FLDDESCCORRUPT);
  EXPECT_EQ(Snapshot(dataDir_, "CLIENTES"), before);
  EXPECT_EQ(TURebuildTable(session_, (dataDir_ / "NADA.DB").c_str(), "PARADOX", "Backup.Db",
                           "KEYVIOL.DB", "PROBLEM.DB", &desc),
            DBIERR_NOSUCHTABLE);
}

// Under a sort order whose collation the engine does not know for every key, the verifier
// says it did not check the order, and the rebuild keeps the records in the order of the
// file's chain, taking only byte-identical keys for repeated ones.
TEST_F(TableUtilityTest, KeysOfAnUnknownOrderAreNotCheckedNorResorted) {
  const fs::path db = dataDir_ / "INTL.DB";
  paradox::TableSpec spec = SampleSpec();
  spec.sortOrderName = "intl";
  {
    paradox::TableWriter w;
    ASSERT_EQ(w.Create(db, spec), DBIERR_NONE);
    for (int i = 0; i < 60; ++i) {
      ASSERT_EQ(w.Append({paradox::Value::Bytes(KeyOf(i)), paradox::Value::Int(i),
                          paradox::Value::Null(),
                          paradox::Value::Bytes(i % 2 ? "curta" : "uma nota longa " + KeyOf(i))}),
                DBIERR_NONE);
    }
    ASSERT_EQ(w.Finish(), DBIERR_NONE);
  }
  Edit(db, [](auto& b) {
    b[RecordAt(b, 1, 5)] = 'k';  // upper and lower case together: no certain order under intl
    std::copy_n(b.begin() + RecordAt(b, 2, 3), 10, b.begin() + RecordAt(b, 2, 4));  // repeated
    b[RecordAt(b, 2, 8) + 1] = '9';  // K0034 becomes K9034, out of byte order
  });
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 1);  // the repeated key; the order is not judged
  std::string note;
  paradox::Utf8ToCodePage("não foi verificada", 1252, note);
  bool said = false;
  for (const ResultRow& r : ReadResultTable(Result("VERIFY.DB"))) said |= r.what.find(note) != std::string::npos;
  EXPECT_TRUE(said);

  std::vector<std::string> expected = KeysOf(db);
  expected.erase(expected.begin() + kPerBlock + 4);  // the repeat goes to the key violations
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  EXPECT_EQ(KeysOf(db), expected);
  EXPECT_EQ(KeysOf(Result("KEYVIOL.DB")), std::vector<std::string>{KeyOf(kPerBlock + 3)});
  paradox::Utf8ToCodePage("ficaram na ordem", 1252, note);
  said = false;
  for (const ResultRow& r : ReadResultTable(Result("Rebuild.DB"))) said |= r.what.find(note) != std::string::npos;
  EXPECT_TRUE(said);
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
  // The memos came over: 30 long ones, less the one of the record set aside (number 30).
  paradox::TableReader reader;
  ASSERT_EQ(reader.Open(db), DBIERR_NONE);
  std::vector<paradox::Value> values;
  std::size_t longMemos = 0;
  ASSERT_EQ(reader.ForEachRecord([&](const paradox::RecordView& r) {
              EXPECT_EQ(reader.DecodeRecord(r.data, values), DBIERR_NONE);
              longMemos += !values[3].is_null() && values[3].as_bytes().rfind("uma nota longa", 0) == 0;
              return true;
            }),
            DBIERR_NONE);
  EXPECT_EQ(longMemos, 29u);
}

std::uint8_t gBuffer[kProgressBufferSize];
std::vector<int> gRebuildPercents;
std::uint32_t OnProgress(std::uint32_t, std::uint32_t, void* info) {
  const auto* p = static_cast<const std::uint8_t*>(info);
  if (p[kProgressPhaseOffset] == 8) gRebuildPercents.push_back(p[0] | p[1] << 8);
  return cbrUSEDEF;
}

TEST_F(TableUtilityTest, ReportsTheRebuildInPhaseEight) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  gRebuildPercents.clear();
  ASSERT_EQ(DbiRegisterCallBack(0, cbGENPROGRESS, 0, kProgressBufferSize, gBuffer, &OnProgress),
            DBIERR_NONE);
  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  ASSERT_EQ(DbiRegisterCallBack(0, cbGENPROGRESS, 0, kProgressBufferSize, gBuffer, nullptr),
            DBIERR_NONE);
  ASSERT_GE(gRebuildPercents.size(), 3u);
  EXPECT_EQ(gRebuildPercents.front(), 0);
  EXPECT_EQ(gRebuildPercents.back(), 100);
  EXPECT_TRUE(std::is_sorted(gRebuildPercents.begin(), gRebuildPercents.end()));
}

TEST_F(TableUtilityTest, AKillAtAnyStepLeavesTheOldTableOrTheNewOneWhole) {
  // Out-of-order records: the old table reads in its chain's order, the new one sorted. The
  // two swapped records (K0027, K0030) hold memos in the .MB, so a blob file written anew in
  // the new order would not match the old .DB.
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db);
  Edit(db, [](auto& b) {
    std::swap_ranges(b.begin() + RecordAt(b, 2, 1), b.begin() + RecordAt(b, 2, 2),
                     b.begin() + RecordAt(b, 2, 4));
  });
  const Files original = Snapshot(dataDir_, "CLIENTES");
  const std::vector<std::string> oldKeys = KeysOf(db);
  std::vector<std::string> newKeys = oldKeys;
  std::sort(newKeys.begin(), newKeys.end());
  ASSERT_NE(oldKeys, newKeys);

  int killed = 0;
  for (int stopAt = 1; stopAt < 64; ++stopAt) {
    // Each round starts from the damaged table.
    for (const auto& e : fs::directory_iterator(dataDir_)) fs::remove(e.path());
    for (const auto& [ext, bytes] : original) WriteAll(dataDir_ / ("CLIENTES" + ext), bytes);
    const int exit = RebuildInAChild(db, stopAt);
    const bool wasKilled = exit == -1;
    SCOPED_TRACE("stopped at step " + std::to_string(stopAt));
    if (!wasKilled) {
      EXPECT_EQ(exit, 0);
    }

    const std::vector<std::string> keys = KeysOf(db);
    EXPECT_TRUE(keys == oldKeys || keys == newKeys);
    // Whatever moment the stop came at, the .DB and the .MB beside it go together.
    EXPECT_EQ(WrongBlobs(db), 0);
    if (fs::exists(privateDir_ / "Backup.Db")) {
      EXPECT_EQ(ReadAll(privateDir_ / "Backup.Db"), original.at(".DB"));
      EXPECT_EQ(ReadAll(privateDir_ / "Backup.PX"), original.at(".PX"));
      EXPECT_EQ(ReadAll(privateDir_ / "Backup.MB"), original.at(".MB"));
    }
    if (!wasKilled) break;
    ++killed;
    // Remains of the stopped rebuild give level 4; the next rebuild finishes or undoes them.
    std::int32_t level = -1;
    ASSERT_EQ(Verify(db, level), DBIERR_NONE);
    if (!FindRebuildLeftovers(db).empty()) {
      EXPECT_EQ(level, 4);
    }
    ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
    EXPECT_EQ(KeysOf(db), newKeys);
    ASSERT_EQ(Verify(db, level), DBIERR_NONE);
    EXPECT_EQ(level, 0);
    EXPECT_TRUE(FindRebuildLeftovers(db).empty());
  }
  EXPECT_GE(killed, 6);
}

}  // namespace
}  // namespace engine::testing
