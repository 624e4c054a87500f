// What the writer refuses, and how it replaces files.
#include <gtest/gtest.h>

#include <set>

#include "engine/paradox/header.h"
#include "engine/paradox/index_tree.h"
#include "engine/paradox/sort_orders.h"
#include "engine/paradox/value_codec.h"
#include "temp_dir.h"
#include "table_fixtures.h"

namespace engine::paradox {
namespace {

using testing::Record;
using testing::TempDir;

// Each case takes a fresh copy of a keyless table of two fields, makes its change, and expects
// Create itself to refuse it with the given code, before a record is offered.
TEST(WriterRules, SpecsThatCannotBeATable) {
  TempDir dir;
  auto base = [] {
    TableSpec s;
    s.fields = {MakeField("Id", FieldType::Long), MakeField("Nome", FieldType::Alpha, 10)};
    return s;
  };
  struct Case {
    const char* what;
    std::function<void(TableSpec&)> change;
    DBIResult expected;
  };
  // Some limits in numbers: a memo's descriptor takes 10 bytes of its size, so size 10 leaves no
  // leader; a BCD field has 32 digits, so 33 decimals cannot fit; five alphas of 255 added to the
  // 14 bytes of the base make a record of 1289 bytes, past a block of 1024. Field names are
  // compared without regard to case, so "ID" repeats "Id".
  const std::vector<Case> cases = {
      {"level 6", [](TableSpec& s) { s.level = 6; }, DBIERR_INVALIDPARAM},
      {"5 KB blocks", [](TableSpec& s) { s.blockSizeKB = 5; }, DBIERR_INVALIDPARAM},
      {"no fields", [](TableSpec& s) { s.fields.clear(); }, DBIERR_INVALIDPARAM},
      {"long integer at level 4", [](TableSpec& s) { s.level = 4; }, DBIERR_TABLELEVEL},
      {"memo at level 3", [](TableSpec& s) {
         s.level = 3; s.fields = {MakeField("M", FieldType::Memo, 20)}; }, DBIERR_TABLELEVEL},
      {"unknown type", [](TableSpec& s) { s.fields[0].type = FieldType(7); },
       DBIERR_UNKNOWNFLDTYPE},
      {"alpha of size 0", [](TableSpec& s) { s.fields[1].size = 0; }, DBIERR_INVALIDPARAM},
      {"memo leader of 0", [](TableSpec& s) { s.fields[1] = MakeField("M", FieldType::Memo, 10); },
       DBIERR_INVALIDPARAM},
      {"BCD with 33 decimals", [](TableSpec& s) { s.fields[1] = MakeField("B", FieldType::Bcd, 33); },
       DBIERR_INVALIDPARAM},
      {"empty field name", [](TableSpec& s) { s.fields[1].name.clear(); }, DBIERR_INVALIDPARAM},
      {"repeated field name", [](TableSpec& s) { s.fields[1].name = "ID"; }, DBIERR_INVALIDPARAM},
      {"field name of 26 letters", [](TableSpec& s) { s.fields[1].name = std::string(26, 'n'); },
       DBIERR_NAMETOOLONG},
      {"record larger than a block", [](TableSpec& s) {
         s.blockSizeKB = 1;
         for (int i = 0; i < 5; ++i) s.fields.push_back(MakeField("A" + std::to_string(i),
                                                                   FieldType::Alpha, 255)); },
       DBIERR_RECTOOBIG},
      {"key beyond the fields", [](TableSpec& s) { s.keyFieldCount = 3; }, DBIERR_INVALIDKEY},
      {"memo in the key", [](TableSpec& s) {
         s.fields[0] = MakeField("M", FieldType::Memo, 20); s.keyFieldCount = 1; },
       DBIERR_INVALIDKEY},
      {"unknown sort order", [](TableSpec& s) { s.sortOrderName = "klingon"; }, DBIERR_INVALIDPARAM},
      {"level 3 with a sort order it cannot name", [](TableSpec& s) {
         s.level = 3; s.fields = {MakeField("S", FieldType::Short)}; s.sortOrderName = "ANSII850"; },
       DBIERR_INVALIDPARAM},
      // DB437US0's code is slovene's, the character-mode order a level-3 table would name.
      {"level 3 with a Windows order that shares a character-mode code", [](TableSpec& s) {
         s.level = 3; s.fields = {MakeField("S", FieldType::Short)}; s.sortOrderName = "DB437US0"; },
       DBIERR_INVALIDPARAM},
      {"code page the system does not know", [](TableSpec& s) { s.codePage = 4242; },
       DBIERR_INVALIDPARAM},
      {"alpha key under a sort order never certain", [](TableSpec& s) {
         std::swap(s.fields[0], s.fields[1]); s.keyFieldCount = 1; s.sortOrderName = "DBWINWE0"; },
       DBIERR_UNKNOWNCOLLATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableSpec s = base();
    c.change(s);
    TableWriter w;
    EXPECT_EQ(w.Create(dir / "T.DB", s), c.expected);
  }
  TableWriter w;
  // The file name is judged as well: another extension is a bad parameter, and a folder that does
  // not exist is reported and not created.
  EXPECT_EQ(w.Create(dir / "T.TXT", base()), DBIERR_INVALIDPARAM);
  EXPECT_EQ(w.Create(dir / "nada" / "T.DB", base()), DBIERR_DIRNOTFOUND);
  // A refused Create must leave nothing behind, not even a temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A refused record must leave the writer as it was: its key is not taken, it is not counted, and
// later records can still be added.
TEST(WriterRules, RecordsThatAreNotAdded) {
  TempDir dir;
  TableSpec spec;
  // The memo's size of 11 is the 10-byte descriptor and a leader of one byte, so the text "memo"
  // cannot be kept in the record alone.
  spec.fields = {MakeField("Id", FieldType::Long), MakeField("Nome", FieldType::Alpha, 5),
                 MakeField("Obs", FieldType::Memo, 11)};
  spec.keyFieldCount = 1;
  TableWriter w;
  ASSERT_EQ(w.Create(dir / "T.DB", spec), DBIERR_NONE);
  ASSERT_EQ(w.Append({Value::Int(1), Value::Bytes("um"), Value::Null()}), DBIERR_NONE);
  EXPECT_EQ(w.Append({Value::Int(1), Value::Bytes("dois"), Value::Bytes("x")}), DBIERR_KEYVIOL);
  // Two values for three fields is a wrong call and has its own code; a value that does not fit
  // its field, like the 12 letters offered to an alpha of 5, is a bad value.
  EXPECT_EQ(w.Append({Value::Int(2), Value::Bytes("longo demais")}), DBIERR_INVALIDPARAM);
  EXPECT_EQ(w.Append({Value::Int(2), Value::Bytes("longo demais"), Value::Null()}),
            DBIERR_BADVALUE);
  EXPECT_EQ(w.Append({Value::Int(2), Value::Bytes("ok"), Value::Int(3)}), DBIERR_BADVALUE);
  // A blank key is a key like any other: once.
  ASSERT_EQ(w.Append({Value::Null(), Value::Bytes("zero"), Value::Null()}), DBIERR_NONE);
  // The first blank key was accepted and this one is refused, so null does not escape the
  // uniqueness rule.
  EXPECT_EQ(w.Append({Value::Null(), Value::Bytes("zero2"), Value::Null()}), DBIERR_KEYVIOL);
  ASSERT_EQ(w.Append({Value::Int(-5), Value::Bytes("menos"), Value::Bytes("memo")}), DBIERR_NONE);
  // The three are 1, the blank and -5.
  EXPECT_EQ(w.recordCount(), 3u);
  ASSERT_EQ(w.Finish(), DBIERR_NONE);
  // Finish closes the writer, so even a well-formed record is refused afterwards because of the
  // handle, not the data.
  EXPECT_EQ(w.Append({Value::Int(9), Value::Null(), Value::Null()}), DBIERR_INVALIDHNDL);

  std::vector<Record> back;
  ASSERT_EQ(testing::ReadRecords(dir / "T.DB", back), DBIERR_NONE);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_TRUE(back[0][0].is_null());  // blank first, then by value
  // The records came as 1, blank, -5 and are stored by the bytes of the key: blank is 00000000, -5
  // is 7FFFFFFB and 1 is 80000001.
  EXPECT_EQ(back[1][0], Value::Int(-5));
  EXPECT_EQ(back[1][2], Value::Bytes("memo"));
  EXPECT_EQ(back[2][1], Value::Bytes("um"));
}

// Keys arriving in order, then out of it, then in order again: a repeat is refused wherever
// the first of its key sits, and the table holds each key once, in key order.
TEST(WriterRules, RepeatedKeysWhateverOrderTheyComeIn) {
  // The key has two fields, so a repeat is the same pair: 2/5 and 1/5 would be different keys.
  TempDir dir;
  TableSpec spec;
  spec.fields = {MakeField("Grupo", FieldType::Short), MakeField("Id", FieldType::Long),
                 MakeField("Nome", FieldType::Alpha, 8)};
  spec.keyFieldCount = 2;
  TableWriter w;
  ASSERT_EQ(w.Create(dir / "T.DB", spec), DBIERR_NONE);
  // This set is the model the writer is compared with. Pairs order by group and then by id, which
  // is also the key order of the table, so the set can be walked beside the records at the end.
  std::set<std::pair<int, int>> held;
  auto append = [&](int group, int id) {
    const DBIResult rc = w.Append({Value::Int(group), Value::Int(id), Value::Bytes("n")});
    // The insertion tells whether the pair is new, and so which result the writer should have
    // given.
    const bool fresh = held.insert({group, id}).second;
    EXPECT_EQ(rc, fresh ? DBIERR_NONE : DBIERR_KEYVIOL) << group << "/" << id;
  };
  // Both ways of finding a repeat are needed: 1/30 twice in a row equals the key just before it,
  // while the second 1/20 has to be found among earlier keys. The refused 1/20 must not disturb
  // what follows, so 1/40 and 2/5 are still accepted.
  const std::vector<std::pair<int, int>> steps = {
      {1, 10}, {1, 20}, {1, 30}, {1, 30},  // the last key again
      {1, 20},                             // an earlier key, out of order
      {1, 40}, {2, 5},                     // in order again after it
      {1, 35}, {1, 40}, {2, 5}, {0, 7}, {1, 10}};
  for (auto [group, id] : steps) append(group, id);
  // Enough keys, in a scattered order with repeats, for the key set to grow many times.
  for (int i = 0; i < 5000; ++i) append(i % 3, (i * 7919) % 3001);
  // Refused repeats are not counted, so the number of records is the number of distinct pairs.
  EXPECT_EQ(w.recordCount(), held.size());
  ASSERT_EQ(w.Finish(), DBIERR_NONE);

  std::vector<Record> back;
  ASSERT_EQ(testing::ReadRecords(dir / "T.DB", back), DBIERR_NONE);
  ASSERT_EQ(back.size(), held.size());
  auto expected = held.begin();
  for (const Record& r : back) {
    EXPECT_EQ(r[0], Value::Int(expected->first));
    EXPECT_EQ(r[1], Value::Int(expected->second));
    ++expected;
  }
}

// The writer accepts alpha keys as long as the order of their bytes is certain to be the order the
// table's sort order asks for. Whether a key is accepted can depend on those before it: under
// ANSII850 "ABC" and "abc" are each fine alone, but the second of them to come is refused.
TEST(WriterRules, AlphaKeysOnlyWhereTheirOrderIsCertain) {
  struct Case {
    const char* sortOrder;
    std::vector<std::string> keys;
    std::size_t refusedAt;  // index of the first key refused; keys.size() if none
  };
  // Under ascii the byte order is the sort order, so spaces and bytes above 0x7F pass. Elsewhere
  // keys must keep to one set of characters: after "A_B" the table is bound to the upper-case set,
  // and "a" is refused.
  const std::vector<Case> cases = {
      {"ascii", {"b", "A", "é", "a ", "a"}, 5},
      {"DBWINUS0", {"zeta", "Alfa", "\xE7"}, 3},
      {"ANSII850", {"ABC", "X-1", "Z9"}, 3},
      {"ANSII850", {"abc", "x-1", "z9"}, 3},
      {"ANSII850", {"ABC", "abc"}, 1},         // both cases: no order is certain
      {"intl", {"AB", "AB "}, 1},              // ends in a space
      {"intl", {"A_B", "a"}, 1},               // 0x5F lies only in the upper-case set
      {"intl", {"AB", "\xC9"}, 1},             // a byte above 0x7F
      {"ANSISPAN", {"CASA", "CHAVE"}, 1},      // CH sorts as one letter
      {"ANSISPAN", {"CALLE"}, 0},
      {"BLLT1PT0", {"ABC1", "XYZ"}, 2},
      {"BLLT1PT0", {"AB C"}, 0},               // no space
      {"BLLT1DA0", {"SAAB"}, 0},               // aa is a letter of its own
      {"BLLT1ES0", {"ch1"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sortOrder) + " " + std::to_string(c.refusedAt));
    TempDir dir;
    TableSpec spec;
    spec.fields = {MakeField("Chave", FieldType::Alpha, 10)};
    spec.keyFieldCount = 1;
    spec.sortOrderName = c.sortOrder;
    TableWriter w;
    // Create succeeds here, since under these sort orders certainty depends on the keys; an order
    // that is never certain is refused by Create.
    ASSERT_EQ(w.Create(dir / "T.DB", spec), DBIERR_NONE);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_EQ(w.Append({Value::Bytes(c.keys[i])}),
                i == c.refusedAt ? DBIERR_UNKNOWNCOLLATION : DBIERR_NONE) << c.keys[i];
      // What happens to keys after a refused one is not examined; the table is finished with those
      // accepted so far.
      if (i == c.refusedAt) break;
    }
    ASSERT_EQ(w.Finish(), DBIERR_NONE);
    std::vector<Record> back;
    ASSERT_EQ(testing::ReadRecords(dir / "T.DB", back), DBIERR_NONE);
    // The refused key is absent and those before it are kept: "CASA" alone remains when "CHAVE" is
    // refused.
    ASSERT_EQ(back.size(), std::min(c.refusedAt, c.keys.size()));
    for (std::size_t i = 1; i < back.size(); ++i) {
      // Strings compare their characters as unsigned bytes, so this is the byte order of the
      // stored keys, strict because keys are unique.
      EXPECT_LT(back[i - 1][0].as_bytes(), back[i][0].as_bytes());
    }
  }
  // Non-alpha keys are ordered under any sort order.
  TempDir dir;
  // The sort order is one that refuses alpha keys at Create. Here the key is a number, and the
  // text, which goes past ASCII, is not part of it, so the order does not matter. The keys come as
  // 2.5 and -1, so they still have to be sorted.
  TableSpec spec;
  spec.fields = {MakeField("N", FieldType::Number), MakeField("Nome", FieldType::Alpha, 4)};
  spec.keyFieldCount = 1;
  spec.sortOrderName = "DBWINWE0";
  ASSERT_EQ(testing::WriteTable(dir / "N.DB", spec,
                                {{Value::Double(2.5), Value::Bytes("çã")},
                                 {Value::Double(-1), Value::Bytes("b")}}),
            DBIERR_NONE);
}

// Two promises are checked: a writer destroyed before Finish leaves the folder as it found it, and
// a replaced table takes its own companion files with it, so that an old index is never left
// beside new records.
TEST(WriterRules, NothingIsWrittenBeforeFinishAndReplaceSwapsWholeTables) {
  TempDir dir;
  const auto db = dir / "CLIENTES.DB";
  TableSpec keyedWithMemo;
  keyedWithMemo.fields = {MakeField("Id", FieldType::Long), MakeField("Obs", FieldType::Memo, 20)};
  keyedWithMemo.keyFieldCount = 1;
  {
    TableWriter w;
    ASSERT_EQ(w.Create(db, keyedWithMemo), DBIERR_NONE);
    ASSERT_EQ(w.Append({Value::Int(1), Value::Bytes("x")}), DBIERR_NONE);
    // One record is far from enough to send blocks to disk, so there is not even a temporary file
    // yet.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }  // abandoned: nothing written
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  ASSERT_EQ(testing::WriteTable(db, keyedWithMemo, {{Value::Int(1), Value::Bytes("x")}}),
            DBIERR_NONE);
  EXPECT_TRUE(FindCompanion(db, "PX") && FindCompanion(db, "MB"));
  // These names differ in case from the table's, and their single byte is no real index: they are
  // found by name, whatever the case, and removed without being readable.
  testing::WriteAll(dir / "clientes.x02", {1});
  testing::WriteAll(dir / "clientes.y02", {1});
  testing::WriteAll(dir / "CLIENTES.VAL", {1});

  TableWriter again;
  // Replacing has to be asked for; by default a table already there is refused at Create, before
  // any work is done.
  EXPECT_EQ(again.Create(db, keyedWithMemo), DBIERR_FILEEXISTS);

  TableSpec plain;
  // The new table has neither key nor memo, so it writes no .PX or .MB of its own that could take
  // the place of the old ones. They must be removed.
  plain.fields = {MakeField("Id", FieldType::Long)};
  TableWriter w;
  ASSERT_EQ(w.Create(db, plain, IfExists::Replace), DBIERR_NONE);
  ASSERT_EQ(w.Append({Value::Int(7)}), DBIERR_NONE);
  ASSERT_EQ(w.Finish(), DBIERR_NONE);
  // The old index and blob files went with the old table; the .VAL stays.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(e.path().filename().string());
  }
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CLIENTES.DB", "CLIENTES.VAL"}));
  std::vector<Record> back;
  ASSERT_EQ(testing::ReadRecords(db, back), DBIERR_NONE);
  // The old record with Id 1 is gone: replacing does not merge the two tables.
  EXPECT_EQ(back, (std::vector<Record>{{Value::Int(7)}}));
}

TEST(WriterRules, CompanionsTakeTheCaseOfTheTablesExtension) {
  TempDir dir;
  TableSpec spec;
  spec.fields = {MakeField("Id", FieldType::Long), MakeField("Obs", FieldType::Memo, 20)};
  spec.keyFieldCount = 1;
  // The table has no records, yet its key and its memo field are enough for both companions to be
  // made.
  ASSERT_EQ(testing::WriteTable(dir / "notas.db", spec, {}), DBIERR_NONE);
  EXPECT_TRUE(std::filesystem::exists(dir / "notas.px"));
  EXPECT_TRUE(std::filesystem::exists(dir / "notas.mb"));
}

// A null in the auto-increment field asks for the next number, one above the highest so far,
// whether that one was generated or given.
TEST(WriterRules, AutoIncrementNumbersAndTheHeaderCounter) {
  TempDir dir;
  TableSpec spec;
  spec.fields = {MakeField("Seq", FieldType::AutoInc), MakeField("Nome", FieldType::Alpha, 4)};
  spec.keyFieldCount = 1;
  TableWriter w;
  ASSERT_EQ(w.Create(dir / "SEQ.DB", spec), DBIERR_NONE);
  ASSERT_EQ(w.Append({Value::Null(), Value::Bytes("a")}), DBIERR_NONE);   // 1
  // A given number is stored as it is and moves the counter up from 1 to 10.
  ASSERT_EQ(w.Append({Value::Int(10), Value::Bytes("b")}), DBIERR_NONE);  // given
  ASSERT_EQ(w.Append({Value::Null(), Value::Bytes("c")}), DBIERR_NONE);   // 11
  // Generated numbers are keys like others, so giving 11 after the writer has used it is a repeat.
  EXPECT_EQ(w.Append({Value::Int(11), Value::Bytes("d")}), DBIERR_KEYVIOL);
  ASSERT_EQ(w.Finish(), DBIERR_NONE);
  TableHeader h;
  ASSERT_EQ(ReadTableHeader(dir / "SEQ.DB", h), DBIERR_NONE);
  // The header holds the last number used, not the next one, and the refused record has not moved
  // it.
  EXPECT_EQ(h.autoIncrement, 11u);
  std::vector<Record> back;
  ASSERT_EQ(testing::ReadRecords(dir / "SEQ.DB", back), DBIERR_NONE);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0][0], Value::Int(1));
  EXPECT_EQ(back[1][0], Value::Int(10));
  EXPECT_EQ(back[2][0], Value::Int(11));
}

}  // namespace
}  // namespace engine::paradox

namespace engine::paradox {
namespace {

// Blocks written as keys come in order, and records held and sorted at the end, give the same
// files: keys in order, in reverse, and in order but for the last, which goes first.
TEST(WriterRules, TheSameFilesWhetherBlocksGoOutAsRecordsComeOrAtTheEnd) {
  // The number of records matters here, since it decides how many blocks go out before Finish.
  // Keys in order can be written as they come; in reverse, each key belongs before those already
  // given, so the records have to be held and sorted.
  TableSpec spec;
  spec.blockSizeKB = 1;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Id", FieldType::Long), MakeField("Nome", FieldType::Alpha, 20)};
  // A block loses 6 bytes to its own header and a record takes 4 + 20 = 24, so 1018 / 24 gives 42
  // records to a block and 42 × 1024 = 43008 to a write.
  const int perBlock = (1024 - 6) / 24;
  const int perWrite = perBlock * 1024;  // blocks go out a megabyte at a time
  // The assertions leave only this lambda when they fail, so a failed write shows up again when
  // the files are read.
  auto write = [&](const std::filesystem::path& db, const std::vector<int>& keys) {
    TableWriter w;
    ASSERT_EQ(w.Create(db, spec), DBIERR_NONE);
    for (int k : keys) {
      ASSERT_EQ(w.Append({Value::Int(k), Value::Bytes("N" + std::to_string(k))}), DBIERR_NONE);
    }
    ASSERT_EQ(w.Finish(), DBIERR_NONE);
  };
  // The sizes sit on the edges: no record, one, one more than a block holds, exactly one write,
  // one more than that, and two writes with a full block and 3 records over, 86061 in all.
  for (int n : {0, 1, perBlock + 1, perWrite, perWrite + 1, 2 * perWrite + perBlock + 3}) {
    SCOPED_TRACE(::testing::Message() << n << " records");
    std::vector<int> ascending(n);
    for (int i = 0; i < n; ++i) ascending[i] = i + 1;
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    std::vector<int> lastFirst = ascending;
    // Moves the lowest key to the end, so 1, 2, 3 becomes 2, 3, 1: what went out early must make
    // room at the front. With no records, begin() + 1 would lie past the end, hence the test on n.
    if (n > 1) std::rotate(lastFirst.begin(), lastFirst.begin() + 1, lastFirst.end());
    TempDir dir;
    write(dir / "A.DB", ascending);
    write(dir / "D.DB", descending);
    write(dir / "L.DB", lastFirst);
    for (const char* ext : {".DB", ".PX"}) {
      SCOPED_TRACE(ext);
      const auto a = testing::ReadAll(dir / (std::string("A") + ext));
      // The header names its own table: compared past it.
      TableHeader h;
      ASSERT_EQ(ReadTableHeader(dir / (std::string("A") + ext), h), DBIERR_NONE);
      for (const char* other : {"D", "L"}) {
        const auto b = testing::ReadAll(dir / (std::string(other) + ext));
        // The sizes must agree before the bytes are compared, because the comparison runs to the
        // end of the first file and would read past a shorter second one.
        ASSERT_EQ(a.size(), b.size()) << other;
        EXPECT_TRUE(std::equal(a.begin() + h.headerSize, a.end(), b.begin() + h.headerSize))
            << other;
        TableHeader hb;
        ASSERT_EQ(ReadTableHeader(dir / (std::string(other) + ext), hb), DBIERR_NONE);
        // The headers are left out of the comparison of bytes, so the counts and block numbers
        // that must agree are compared one by one.
        EXPECT_EQ(hb.numRecords, h.numRecords);
        EXPECT_EQ(hb.fileBlocks, h.fileBlocks);
        EXPECT_EQ(hb.lastBlock, h.lastBlock);
      }
    }
    std::vector<testing::Record> back;
    ASSERT_EQ(testing::ReadRecords(dir / "A.DB", back), DBIERR_NONE);
    ASSERT_EQ(back.size(), std::size_t(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(back[i][0], Value::Int(i + 1));
  }
}

// Repeats are refused by Append while the key is still held in memory. For a key whose block has
// gone out, Append accepts the record and the repeat comes to light in Finish, which hands it to
// the caller's function.
TEST(WriterRules, AKeyRepeatedAfterItsBlockWentOutIsFoundAtTheEndAndAnAbandonedTableLeavesNothing) {
  TempDir dir;
  TableSpec spec;
  spec.blockSizeKB = 1;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Id", FieldType::Long)};
  {
    TableWriter w;
    ASSERT_EQ(w.Create(dir / "T.DB", spec), DBIERR_NONE);
    // With 4-byte records a block holds 1018 / 4 = 254, and a write of 1024 blocks takes 260096
    // keys. Two such writes have gone out by key 520192, so there is a file on disk to clean up.
    for (int k = 1; k <= 600000; ++k) ASSERT_EQ(w.Append({Value::Int(k)}), DBIERR_NONE);
  }  // abandoned: its temporary file goes with it
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  TableWriter w;
  ASSERT_EQ(w.Create(dir / "T.DB", spec), DBIERR_NONE);
  for (int k = 1; k <= 600000; ++k) ASSERT_EQ(w.Append({Value::Int(k)}), DBIERR_NONE);
  EXPECT_EQ(w.Append({Value::Int(3)}), DBIERR_NONE);  // its block went out long ago
  EXPECT_EQ(w.Append({Value::Int(600000)}), DBIERR_KEYVIOL);  // still held: refused at once
  // This key is new, not a repeat, but it goes before the first record of blocks already written.
  EXPECT_EQ(w.Append({Value::Int(0)}), DBIERR_NONE);
  // This key lies in the first write, which ended at 260096, so like 3 it cannot be refused yet.
  EXPECT_EQ(w.Append({Value::Int(250000)}), DBIERR_NONE);
  std::vector<std::int64_t> repeated;
  // The function receives the raw bytes of the stored record. Id is the first field, so its 4
  // bytes are at the start and are decoded from there.
  ASSERT_EQ(w.Finish([&](const std::uint8_t* r) { repeated.push_back(DecodeSortableInt(r, 4)); }),
            DBIERR_NONE);
  // Sorted first, so that the test does not depend on the order in which repeats are handed over.
  std::sort(repeated.begin(), repeated.end());
  EXPECT_EQ(repeated, (std::vector<std::int64_t>{3, 250000}));
  std::vector<testing::Record> back;
  ASSERT_EQ(testing::ReadRecords(dir / "T.DB", back), DBIERR_NONE);
  // The 600000 keys and the late 0 make 600001; the two repeats are not among them.
  ASSERT_EQ(back.size(), 600001u);
  for (int k = 0; k <= 600000; ++k) ASSERT_EQ(back[k][0], Value::Int(k));
}

// More records out of key order than memory holds: blocks written while the keys came in
// order, sorted runs on disk and the records still held, merged; keys repeated across them are
// handed back at the end, the first of each kept. Without a taker for them, nothing is written.
TEST(WriterRules, RecordsBeyondMemorySortedThroughRunsOnDisk) {
  // Each record takes 4 + 250 = 254 bytes, so the 150000 shuffled ones come to 38100000 bytes,
  // more than the 33554432 of 32 MB.
  TableSpec spec;
  spec.blockSizeKB = 32;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Id", FieldType::Long), MakeField("Texto", FieldType::Alpha, 250)};
  constexpr int kInOrder = 20000, kShuffled = 150000;  // 254-byte records: past 32 MB held
  std::vector<int> keys;
  // Even keys from 0 to 39998, in order, so their blocks can go out at once.
  for (int k = 0; k < kInOrder; ++k) keys.push_back(k * 2);
  // 7919 shares no factor with 150000, so each key from 40000 to 189999 comes exactly once, in
  // scattered order. The largest product is 1187842081, which still fits an int.
  for (int i = 0; i < kShuffled; ++i) keys.push_back(kInOrder * 2 + (i * 7919) % kShuffled);
  // Repeats: of a key in the blocks written first, of one long since in a run, of a recent one.
  const std::vector<int> repeats = {10, kInOrder * 2 + 5, kInOrder * 2 + (7919 * 3) % kShuffled};
  // The repeats go last, after their originals, so what Finish hands over should be exactly these
  // three.
  keys.insert(keys.end(), repeats.begin(), repeats.end());
  for (bool taker : {true, false}) {
    SCOPED_TRACE(taker ? "repeated keys taken" : "no taker");
    TempDir dir;
    TableWriter w;
    ASSERT_EQ(w.Create(dir / "T.DB", spec), DBIERR_NONE);
    for (int k : keys) {
      // The repeats are accepted here too; with their originals no longer at hand, they are found
      // only when everything is merged.
      ASSERT_EQ(w.Append({Value::Int(k), Value::Bytes("t" + std::to_string(k))}), DBIERR_NONE) << k;
    }
    std::vector<int> handed;
    // The lambda is wrapped explicitly because a lambda and nullptr have no common type for the
    // conditional to take.
    const DBIResult rc = w.Finish(taker ? TableWriter::RepeatedKeyVisitor(
                                              [&](const std::uint8_t* r) {
                                                handed.push_back(static_cast<int>(DecodeSortableInt(r, 4)));
                                              })
                                        : nullptr);
    // With nobody to take the repeats, dropping them silently would lose records, so Finish fails
    // as a whole and leaves neither a table nor its sorted runs.
    if (!taker) {
      EXPECT_EQ(rc, DBIERR_KEYVIOL);
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
      continue;
    }
    ASSERT_EQ(rc, DBIERR_NONE);
    std::sort(handed.begin(), handed.end());
    std::vector<int> want = repeats;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(handed, want);
    // Leaving out the three at the end gives each key once, 170000 in all, which is what the table
    // should hold.
    std::vector<int> expected(keys.begin(), keys.end() - repeats.size());
    std::sort(expected.begin(), expected.end());
    std::vector<testing::Record> back;
    ASSERT_EQ(testing::ReadRecords(dir / "T.DB", back), DBIERR_NONE);
    ASSERT_EQ(back.size(), expected.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
      ASSERT_EQ(back[i][0], Value::Int(expected[i])) << i;
      // The text is made from the key, so this shows that each record stayed whole through the
      // runs and the merge, and not just that the keys were sorted.
      ASSERT_EQ(back[i][1], Value::Bytes("t" + std::to_string(expected[i]))) << i;
    }
    // Reading the records back does not prove the index right, so the .PX is checked against the
    // table separately.
    EXPECT_EQ(CheckPrimaryIndex(dir / "T.DB"), DBIERR_NONE);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"T.DB", "T.PX"}));  // no run left behind
  }
}

}  // namespace
}  // namespace engine::paradox
