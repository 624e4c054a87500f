// The .X records of a table put into index order in place, and the check of an index against
// its table's records through their digest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "engine/paradox/bytes.h"
#include "engine/paradox/header.h"
#include "engine/paradox/record_digest.h"
#include "engine/paradox/secondary_build.h"
#include "engine/paradox/secondary_check.h"
#include "engine/paradox/secondary_records.h"
#include "engine/paradox/table_reader.h"
#include "engine/paradox/table_writer.h"
#include "tests/engine/paradox/temp_dir.h"

namespace engine::paradox {
namespace {

using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Unkeyed: Name (A6), Qty (S). Names repeat often, so that many records tie on the index.
void MakeTable(const std::filesystem::path& db, int n) {
  TableSpec spec;
  spec.blockSizeKB = 1;
  spec.fields = {MakeField("Name", FieldType::Alpha, 6), MakeField("Qty", FieldType::Short)};
  TableWriter w;
  ASSERT_EQ(w.Create(db, spec, IfExists::Replace), DBIERR_NONE);
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(w.Append({Value::Bytes("N" + std::to_string((i * 7) % 5)), Value::Int(i % 3)}),
              DBIERR_NONE);
  }
  ASSERT_EQ(w.Finish(), DBIERR_NONE);
}

SecondaryIndexSpec Spec(std::vector<unsigned> fields, std::vector<bool> descending) {
  SecondaryIndexSpec s;
  s.name = "ByNameQty";
  s.fields = std::move(fields);
  s.descending = std::move(descending);
  s.composite = true;
  return s;
}

TEST(SecondaryRecords, SortedInPlaceAsAStableSortOfTheirIndexedFields) {
  for (int n : {0, 1, 15, 16, 17, 33, 200, 1000}) {
    for (bool qtyDescends : {false, true}) {
      SCOPED_TRACE(::testing::Message() << n << " records, Qty descending " << qtyDescends);
      TempDir dir;
      MakeTable(dir / "T.DB", n);
      TableReader table;
      ASSERT_EQ(table.Open(dir / "T.DB"), DBIERR_NONE);
      const SecondaryIndexSpec spec = Spec({0, 1}, {false, qtyDescends});
      SecondaryLayout layout;
      ASSERT_EQ(layout.Init(table.header(), spec), DBIERR_NONE);
      IndexRecords records;
      bool certain = false;
      ASSERT_EQ(CollectIndexRecords(table, layout, spec, records, certain), DBIERR_NONE);
      ASSERT_EQ(records.count, std::size_t(n));

      // The reference: a stable sort of copies of the records, in chain order to start with
      // (each record's "Tup No" tells its place in the chain).
      std::vector<std::vector<std::uint8_t>> want;
      for (std::size_t i = 0; i < records.count; ++i) {
        want.emplace_back(records.at(i), records.at(i) + records.size);
      }
      std::stable_sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
        return layout.CompareIndexed(a.data(), b.data()) < 0;
      });
      SortIntoIndexOrder(records, layout);
      ASSERT_EQ(records.count, want.size());
      for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(std::memcmp(records.at(i), want[i].data(), records.size), 0) << "record " << i;
      }
    }
  }
}

TEST(SecondaryRecords, DigestsTellListsApartByContentNotOrder) {
  auto digest = [](const std::vector<std::string>& records) {
    RecordDigest d;
    for (const std::string& r : records) {
      d.Add(reinterpret_cast<const std::uint8_t*>(r.data()), static_cast<unsigned>(r.size()));
    }
    return d;
  };
  const std::string a = "ALPHA-0001-xyz", b = "ALPHA-0002-xyz", c = "BRAVO-0001-xyz";
  EXPECT_EQ(digest({a, b, c}), digest({c, a, b}));
  EXPECT_FALSE(digest({a, a, b}) == digest({a, b, b}));  // the same records, not as often
  EXPECT_FALSE(digest({a, b}) == digest({a, b, b}));
  EXPECT_FALSE(digest({a, b}) == digest({a, c}));
  EXPECT_FALSE(digest({a, a}) == digest({}));  // a pair does not cancel out
}

// A record's digest against those of records a little different: one bit flipped at each byte,
// across the widths where the hash changes how it takes the last bytes; and records that hold
// the same bytes elsewhere (chunks or words traded, blank and complemented fields).
TEST(SecondaryRecords, DigestsTellApartRecordsThatDifferAnywhere) {
  auto digest = [](const std::vector<std::uint8_t>& record) {
    RecordDigest d;
    d.Add(record.data(), static_cast<unsigned>(record.size()));
    return d;
  };
  for (unsigned size : {1u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 76u, 101u}) {
    std::vector<std::uint8_t> record(size);
    for (unsigned i = 0; i < size; ++i) record[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const RecordDigest original = digest(record);
    for (unsigned at = 0; at < size; ++at) {
      for (unsigned bit : {0u, 7u}) {
        std::vector<std::uint8_t> changed = record;
        changed[at] ^= static_cast<std::uint8_t>(1u << bit);
        EXPECT_FALSE(digest(changed) == original) << size << " bytes, byte " << at << " bit " << bit;
      }
    }
  }
  std::vector<std::uint8_t> chunks(80);
  for (unsigned i = 0; i < 80; ++i) chunks[i] = static_cast<std::uint8_t>(i / 16 + 1);
  std::vector<std::uint8_t> traded = chunks;
  std::swap_ranges(traded.begin(), traded.begin() + 16, traded.begin() + 64);  // chunks 0 and 4
  EXPECT_FALSE(digest(traded) == digest(chunks));
  std::vector<std::uint8_t> words(16, 0);
  words[0] = 1;
  std::vector<std::uint8_t> swappedWords(16, 0);
  swappedWords[8] = 1;
  EXPECT_FALSE(digest(words) == digest(swappedWords));
  EXPECT_FALSE(digest(std::vector<std::uint8_t>(32, 0x00)) ==
               digest(std::vector<std::uint8_t>(32, 0xFF)));
}

// A keyed table (Code I, Name A12, Qty S) with an index on Qty; then one of its records'
// bytes changed in the .DB, the index left as it was.
TEST(SecondaryRecords, AnIndexOverOtherValuesOfTheSameRecordsIsOutOfDate) {
  struct Case {
    const char* label;
    void (*change)(std::vector<std::uint8_t>& record0, std::vector<std::uint8_t>& record1);
  };
  // Qty is at 16, after Code (4) and Name (12).
  const Case cases[] = {
      {"a Qty changed",
       [](std::vector<std::uint8_t>& r0, std::vector<std::uint8_t>&) { r0[17] ^= 0x04; }},
      {"two records' Qty swapped: the same values, each with the other's key",
       [](std::vector<std::uint8_t>& r0, std::vector<std::uint8_t>& r1) {
         std::swap_ranges(r0.begin() + 16, r0.begin() + 18, r1.begin() + 16);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    TableSpec spec;
    spec.blockSizeKB = 1;
    spec.keyFieldCount = 1;
    spec.fields = {MakeField("Code", FieldType::Long), MakeField("Name", FieldType::Alpha, 12),
                   MakeField("Qty", FieldType::Short)};
    TableWriter w;
    ASSERT_EQ(w.Create(dir / "T.DB", spec), DBIERR_NONE);
    for (int i = 0; i < 300; ++i) {
      ASSERT_EQ(w.Append({Value::Int(i + 1), Value::Bytes("N" + std::to_string(i)),
                          Value::Int(i % 50)}),
                DBIERR_NONE);
    }
    ASSERT_EQ(w.Finish(), DBIERR_NONE);
    SecondaryIndexSpec qty;
    qty.name = "Qty";
    qty.fields = {2};
    qty.descending = {false};
    std::string sortOrder;
    ASSERT_EQ(BuildSecondaryIndex(dir / "T.DB", qty, "03", sortOrder), DBIERR_NONE);
    TableHeader h;
    ASSERT_EQ(ReadTableHeader(dir / "T.DB", h), DBIERR_NONE);
    auto listed = ListSecondaryIndexes(dir / "T.DB", h);
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(CheckSecondaryIndex(dir / "T.DB", listed[0]), DBIERR_NONE);

    std::vector<std::uint8_t> db = ReadAll(dir / "T.DB");
    const std::size_t first = h.headerSize + 6, rs = h.recordSize;
    std::vector<std::uint8_t> r0(db.begin() + first, db.begin() + first + rs);
    std::vector<std::uint8_t> r1(db.begin() + first + rs, db.begin() + first + 2 * rs);
    c.change(r0, r1);
    std::copy(r0.begin(), r0.end(), db.begin() + first);
    std::copy(r1.begin(), r1.end(), db.begin() + first + rs);
    WriteAll(dir / "T.DB", db);
    EXPECT_EQ(CheckSecondaryIndex(dir / "T.DB", listed[0]), DBIERR_INDEXOUTOFDATE);
  }
}

}  // namespace
}  // namespace engine::paradox
