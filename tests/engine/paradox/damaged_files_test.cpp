// Damaged and hostile files: each answers with a status, never a crash, a hang or an
// allocation the file does not justify. Fixtures are tables from our writer, damaged on purpose.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/paradox/bytes.h"
#include "engine/paradox/header.h"
#include "temp_dir.h"
#include "table_fixtures.h"

namespace engine::paradox {
namespace {

using testing::ReadAll;
using testing::Record;
using testing::TempDir;
using testing::WriteAll;

// A level-7 table with a memo, 3 blocks of 1 KB, and its files' bytes.
struct Fixture {
  // Declared before db, whose initializer uses it; members are initialized in this order.
  TempDir dir;
  std::filesystem::path db = dir / "DANO.DB";
  std::vector<std::uint8_t> bytes;
  // Parsed from the undamaged bytes, so the damage functions can work out offsets and sizes from
  // it.
  TableHeader header;

  Fixture() {
    TableSpec spec;
    spec.blockSizeKB = 1;
    spec.fields = {MakeField("Id", FieldType::Long), MakeField("Nome", FieldType::Alpha, 60),
                   MakeField("Obs", FieldType::Memo, 14)};
    std::vector<Record> records;
    for (int i = 0; i < 40; ++i) {
      // Even records carry a 300-byte memo that goes to the .MB file, and odd ones carry "abc",
      // which fits in the record itself. A record takes 4 + 60 + 14 = 78 bytes.
      records.push_back({Value::Int(i), Value::Bytes("nome " + std::to_string(i)),
                         Value::Bytes(i % 2 ? std::string("abc") : testing::Pattern(300, i))});
    }
    EXPECT_EQ(testing::WriteTable(db, spec, records), DBIERR_NONE);
    bytes = ReadAll(db);
    EXPECT_EQ(ParseHeader(bytes.data(), bytes.size(), bytes.size(), header), DBIERR_NONE);
    // The chain cases below edit block 3, so a smaller table would put their writes in the wrong
    // place.
    EXPECT_GE(header.fileBlocks, 3);
  }
  // Block numbers start at 1: block 1 begins right after the header and block 2 one block size
  // later. Passing 0 would wrap around.
  std::size_t BlockAt(unsigned n) const { return header.headerSize + (n - 1) * header.blockSize(); }
};

// Opens the table and reads every record with its blobs: the first status that is not NONE.
DBIResult OpenAndReadAll(const std::filesystem::path& db) {
  TableReader r;
  if (DBIResult rc = r.Open(db); rc != DBIERR_NONE) return rc;
  // Holds the decode status separately, because the callback can only tell the walk to go on or
  // stop.
  DBIResult inner = DBIERR_NONE;
  DBIResult rc = r.ForEachRecord([&](const RecordView& rec) {
    std::vector<Value> v;
    inner = r.DecodeRecord(rec.data, v);
    return inner == DBIERR_NONE;
  });
  // A decode failure takes precedence, since it is what stopped the walk.
  return inner != DBIERR_NONE ? inner : rc;
}

TEST(DamagedFiles, HeaderDamageGivesItsStatus) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&, const Fixture&)> damage;
    DBIResult expected;
  };
  const std::vector<Case> cases = {
      {"zero-length file", [](auto& b, auto&) { b.clear(); }, DBIERR_NOTPARADOX},
      {"shorter than the fixed header", [](auto& b, auto&) { b.resize(0x40); }, DBIERR_NOTPARADOX},
      {"cut inside the header", [](auto& b, auto&) { b.resize(0x300); }, DBIERR_TRUNCATED},
      {"cut inside the last block", [](auto& b, auto&) { b.resize(b.size() - 100); },
       DBIERR_TRUNCATED},
      {"unknown file type", [](auto& b, auto&) { b[0x04] = 9; }, DBIERR_NOTPARADOX},
      {"unknown version", [](auto& b, auto&) { b[0x39] = 13; }, DBIERR_NOTPARADOX},
      {"block size code 5", [](auto& b, auto&) { b[0x05] = 5; }, DBIERR_HEADERCORRUPT},
      {"header size past the end", [](auto& b, auto&) { StoreU16(b.data() + 2, 0xF000); },
       DBIERR_TRUNCATED},
      {"header size below the fixed part", [](auto& b, auto&) { StoreU16(b.data() + 2, 0x40); },
       DBIERR_HEADERCORRUPT},
      {"more blocks than the file has", [](auto& b, auto& f) {
         // Overstates the count by one, so the last block would lie beyond the end of a file whose
         // length is unchanged.
         StoreU16(b.data() + 0x0C, f.header.fileBlocks + 1); }, DBIERR_TRUNCATED},
      {"record count beyond the blocks", [](auto& b, auto&) { StoreU32(b.data() + 6, 0x7FFFFFFF); },
       DBIERR_HEADERCORRUPT},
      {"first block past the file's blocks", [](auto& b, auto&) { StoreU16(b.data() + 0x0E, 900); },
       DBIERR_HEADERCORRUPT},
      {"no fields", [](auto& b, auto&) { StoreU16(b.data() + 0x21, 0); }, DBIERR_HEADERCORRUPT},
      {"more fields than the header holds", [](auto& b, auto&) {
         // The table has three fields, so descriptors for 255 run on into bytes that are something
         // else.
         StoreU16(b.data() + 0x21, 255); }, DBIERR_FLDDESCCORRUPT},
      {"unknown field type", [](auto& b, auto&) { b[0x78] = 0x07; }, DBIERR_FLDDESCCORRUPT},
      {"illegal field size", [](auto& b, auto&) { b[0x79] = 3; }, DBIERR_FLDDESCCORRUPT},
      {"record size not the sum of the fields", [](auto& b, auto&) { StoreU16(b.data(), 70); },
       DBIERR_HEADERCORRUPT},
      {"key count beyond the fields", [](auto& b, auto&) {
         // The type byte is changed to the keyed type first; then four key fields exceed the three
         // that exist.
         b[0x04] = 0; StoreU16(b.data() + 0x23, 4); }, DBIERR_HEADERCORRUPT},
      {"keyed type without key fields", [](auto& b, auto&) { b[0x04] = 0; }, DBIERR_HEADERCORRUPT},
      {"field numbers past the header", [](auto& b, auto&) { StoreU16(b.data() + 0x66, 0xFFF0); },
       DBIERR_HEADERCORRUPT},
      {"sort-order name without its end", [](auto& b, auto& f) {
         // The offset stored at 0x6E counts from 0x58. Filling from there to the end of the header
         // removes every zero that could end the name.
         std::size_t at = 0x58 + LoadU16(b.data() + 0x6E);
         std::fill(b.begin() + at, b.begin() + f.header.headerSize, 'x'); }, DBIERR_HEADERCORRUPT},
      {"field names without their end", [](auto& b, auto& f) {
         // Skips to the field names; the 6 covers a type byte and a size byte for each of the
         // three fields.
         std::fill(b.begin() + 0x78 + 6 + 4 + 12 + 261, b.begin() + f.header.headerSize, 'n'); },
       DBIERR_FLDDESCCORRUPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so damage from one never carries over into the next.
    Fixture f;
    auto b = f.bytes;
    c.damage(b, f);
    WriteAll(f.db, b);
    EXPECT_EQ(OpenAndReadAll(f.db), c.expected);
    TableHeader h;
    // The header reader alone must give the same status, which shows that the fault is found
    // before any record is read.
    EXPECT_EQ(ReadTableHeader(f.db, h), c.expected);
  }
}

TEST(DamagedFiles, ChainDamageEndsTheWalkWithAStatus) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&, const Fixture&)> damage;
  };
  const std::vector<Case> cases = {
      {"block linked to itself", [](auto& b, auto& f) { StoreU16(b.data() + f.BlockAt(1), 1); }},
      {"loop back to the first block", [](auto& b, auto& f) {
         // Blocks 1, 2 and 3 then repeat forever unless the walk notices, so a missing check would
         // hang the test.
         StoreU16(b.data() + f.BlockAt(3), 1); }},
      {"next link past the file", [](auto& b, auto& f) { StoreU16(b.data() + f.BlockAt(1), 500); }},
      {"wrong back link", [](auto& b, auto& f) { StoreU16(b.data() + f.BlockAt(2) + 2, 3); }},
      {"more records than a block holds", [](auto& b, auto& f) {
         // 20 * 78 = 1560 bytes, more than a whole 1024-byte block.
         StoreU16(b.data() + f.BlockAt(1) + 4, 20 * f.header.recordSize); }},
      {"record count not a multiple of the record size", [](auto& b, auto& f) {
         // The field holds a byte size that must be a multiple of 78, and 5 is not.
         StoreU16(b.data() + f.BlockAt(1) + 4, 5); }},
      {"chain shorter than the record count", [](auto& b, auto& f) {
         // A next link of 0 ends the chain at block 2, before the 40 records in the header have
         // been seen.
         StoreU16(b.data() + f.BlockAt(2), 0); }},
      {"negative record count", [](auto& b, auto& f) {
         // Stores -156 as a 16-bit value, so the check has to cope with a negative size.
         StoreU16(b.data() + f.BlockAt(2) + 4, std::uint16_t(-2 * f.header.recordSize)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    auto b = f.bytes;
    c.damage(b, f);
    WriteAll(f.db, b);
    EXPECT_EQ(OpenAndReadAll(f.db), DBIERR_BLOCKCORRUPT);
  }
}

TEST(DamagedFiles, RandomBytesAreNotATable) {
  TempDir dir;
  // The fixed seed makes the sequence the same on every run, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (std::size_t size : {1u, 0x57u, 0x58u, 0x800u, 0x2000u, 100000u}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::uint8_t> b(size);
      for (auto& x : b) x = std::uint8_t(rng());
      WriteAll(dir / "LIXO.DB", b);
      EXPECT_NE(OpenAndReadAll(dir / "LIXO.DB"), DBIERR_NONE) << size;
    }
  }
  // A header that passes the first checks, with random bytes after it.
  Fixture f;
  for (int round = 0; round < 200; ++round) {
    auto b = f.bytes;
    // Starts after the record size, header size, file type and block size code, and skips the
    // version byte at 0x39. With those intact, more rounds get past the first checks to the code
    // behind them.
    for (std::size_t i = 0x06; i < b.size(); ++i) {
      if (i == 0x39) continue;
      // About one byte in eight is replaced, which leaves much of the structure in place.
      if (rng() % 8 == 0) b[i] = std::uint8_t(rng());
    }
    WriteAll(f.db, b);
    // No status is compared because a change may land in plain field data and leave the table
    // readable.
    OpenAndReadAll(f.db);  // any status; must come back
  }
}

TEST(DamagedFiles, FilesThatAreNotThere) {
  TempDir dir;
  std::filesystem::create_directory(dir / "PASTA.DB");
  // One reader is used for several failing opens, so a failed Open must leave it fit for another.
  TableReader r;
  EXPECT_EQ(r.Open(dir / "PASTA.DB"), DBIERR_NOTAFILE);
  EXPECT_EQ(r.Open(dir / "NENHUMA.DB"), DBIERR_NOSUCHTABLE);
  TableHeader h;
  EXPECT_EQ(ReadTableHeader(dir / "PASTA.DB", h), DBIERR_NOTAFILE);
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that doesn't
  // check the file type first could hang here.
  ASSERT_EQ(::mkfifo((dir / "FILA.DB").c_str(), 0600), 0);
  EXPECT_EQ(r.Open(dir / "FILA.DB"), DBIERR_NOTAFILE);

  Fixture f;
  ASSERT_EQ(::chmod(f.db.c_str(), 0), 0);
  // Root can read the file whatever its mode, so the status is checked only for other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(r.Open(f.db), DBIERR_OSACCESS);
  }
}

TEST(DamagedFiles, MissingOrDamagedMbFile) {
  {
    Fixture f;
    std::filesystem::remove(*FindCompanion(f.db, "MB"));
    TableReader r;
    // A missing .MB doesn't stop the table from opening; it matters only when a memo stored there
    // is decoded.
    ASSERT_EQ(r.Open(f.db), DBIERR_NONE);
    std::vector<DBIResult> statuses;
    r.ForEachRecord([&](const RecordView& rec) {
      std::vector<Value> v;
      statuses.push_back(r.DecodeRecord(rec.data, v));
      // Goes on after a failure, unlike OpenAndReadAll, so that each of the 40 records gives a
      // status.
      return true;
    });
    ASSERT_EQ(statuses.size(), 40u);
    // Short memos live in the record; the long ones needed the .MB.
    for (std::size_t i = 0; i < statuses.size(); ++i) {
      EXPECT_EQ(statuses[i], i % 2 ? DBIERR_NONE : DBIERR_NOBLOBFILE) << i;
    }
  }
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>& mb, std::vector<std::uint8_t>& db,
                       const Fixture&)> damage;
  };
  // The sum is 74: the 6-byte block header, Id, Nome and the 4 memo bytes kept in the record.
  const std::size_t memoAt = 6 + 4 + 60 + 4;  // descriptor of the first record's memo
  // The first record's memo sits in slot 63 of the block at 4096. Slot entries take 5 bytes after
  // a 12-byte start, so its entry begins at 4096 + 12 + 315 = 4423.
  const std::vector<Case> cases = {
      {"cut .MB", [](auto& mb, auto&, auto&) { mb.resize(4096); }},
      {"shared block marked as another type", [](auto& mb, auto&, auto&) { mb[4096] = 2; }},
      {"slot marked free", [](auto& mb, auto&, auto&) { mb[4096 + 0x0C + 5 * 63 + 4] = 0; }},
      {"slot data past the block", [](auto& mb, auto&, auto&) { mb[4096 + 0x0C + 5 * 63] = 0xFF; }},
      {"reference past the .MB", [&](auto&, auto& db, auto& f) {
         // The low byte stays 63, the slot number, and only the block offset moves, far past the
         // end of the file.
         StoreU32(db.data() + f.BlockAt(1) + memoAt, 0x00FF0000 | 63); }},
      {"reference not on a 4 KB boundary", [&](auto&, auto& db, auto& f) {
         // 0x1100 is 4352, which is 256 bytes into the block at 4096.
         StoreU32(db.data() + f.BlockAt(1) + memoAt, 0x1100 | 63); }},
      {"length differs from the slot's", [&](auto&, auto& db, auto& f) {
         // The slot holds 300 bytes, so a difference of one must already be caught.
         StoreU32(db.data() + f.BlockAt(1) + memoAt + 4, 301); }},
      {"leader-only value longer than its leader", [&](auto&, auto& db, auto& f) {
         // A zero reference says the whole value is in the record, yet the length still claims 300
         // bytes where only 4 are kept.
         StoreU32(db.data() + f.BlockAt(1) + memoAt, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    auto mbPath = *FindCompanion(f.db, "MB");
    auto mb = ReadAll(mbPath);
    auto db = f.bytes;
    c.damage(mb, db, f);
    // Both files are written back each time, though a case changes only one of them.
    WriteAll(mbPath, mb);
    WriteAll(f.db, db);
    EXPECT_EQ(OpenAndReadAll(f.db), DBIERR_BLOBCORRUPT);
  }
}

TEST(DamagedFiles, ProtectedTableShowsItsHeaderButNotItsData) {
  struct Case {
    int level;
    std::size_t checksumAt;
  };
  // The checksum sits at 0x5C for levels 5 and 7 but at 0x25 for level 3, so both header layouts
  // are covered.
  for (const Case& c : {Case{7, 0x5C}, Case{5, 0x5C}, Case{3, 0x25}}) {
    SCOPED_TRACE(c.level);
    TempDir dir;
    TableSpec spec;
    spec.level = c.level;
    spec.fields = {MakeField("Id", FieldType::Short), MakeField("Obs", FieldType::Alpha, 10)};
    spec.keyFieldCount = 1;
    const auto db = dir / "SENHA.DB";
    ASSERT_EQ(testing::WriteTable(db, spec, {{Value::Int(1), Value::Bytes("a")}}), DBIERR_NONE);
    auto b = ReadAll(db);
    // Only the checksum changes and the record stays in plain form, so the refusal below rests on
    // the header alone.
    StoreU32(b.data() + c.checksumAt, 0x0A25E09A);
    WriteAll(db, b);

    TableHeader h;
    ASSERT_EQ(ReadTableHeader(db, h), DBIERR_NONE);
    EXPECT_TRUE(h.encrypted());
    EXPECT_EQ(h.numFields, 2);
    EXPECT_EQ(h.tableLevel(), c.level);
    // Field names stay readable, so a protected table can still be described.
    EXPECT_EQ(h.fields[1].name, "Obs");
    TableReader r;
    ASSERT_EQ(r.Open(db), DBIERR_NONE);
    EXPECT_EQ(r.header().numRecords, 1u);
    // Open succeeds and the status appears only when records are asked for.
    EXPECT_EQ(r.ForEachRecord([](const RecordView&) { return true; }), DBIERR_PASSWORDPROTECTED);
  }
}

}  // namespace
}  // namespace engine::paradox
