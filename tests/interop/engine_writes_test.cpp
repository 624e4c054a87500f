// Tables our writer makes read back identically through pxlib: every level, every field type
// (blob contents excepted: pxlib's blob reader aborts on well-formed .MB files), keyed and not.
#include <gtest/gtest.h>

#include <tuple>

#include "pxlib_peer.h"
#include "tests/engine/paradox/table_fixtures.h"
#include "tests/engine/paradox/temp_dir.h"

namespace interop {
namespace {

using engine::paradox::TableSpec;
using engine::paradox::testing::Record;
using engine::paradox::testing::TempDir;

class EngineWrites : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(EngineWrites, PxlibReadsEveryRecordAsWeWroteIt) {
  const auto [level, keyed] = GetParam();
  TempDir dir;
  TableSpec spec;
  spec.level = level;
  spec.blockSizeKB = 2;
  spec.fields = engine::paradox::testing::AllFieldsForLevel(level);
  spec.keyFieldCount = keyed ? 1 : 0;
  spec.codePage = 1252;
  const std::size_t n = 150;  // several blocks
  auto records = engine::paradox::testing::SampleRecords(spec.fields, n, keyed);
  const auto db = dir / "INTEROP.DB";
  ASSERT_EQ(engine::paradox::testing::WriteTable(db, spec, records), engine::DBIERR_NONE);

  // What our own reader gives is what pxlib must give.
  std::vector<Record> ours;
  ASSERT_EQ(engine::paradox::testing::ReadRecords(db, ours), engine::DBIERR_NONE);
  ASSERT_EQ(ours.size(), n);

  const std::string dump = (dir / "dump.txt").string();
  ASSERT_EQ(DumpWithPxlib(db.string(), spec.fields, dump), 0);
  auto lines = Lines(dump);
  ASSERT_EQ(lines.size(), n + 1);
  std::ostringstream head;
  head << n << ' ' << spec.fields.size();
  // pxlib gives a BCD field's width as its length (its decimals apart).
  for (const auto& f : spec.fields) {
    head << ' ' << int(f.type) << ':'
         << (f.type == FieldType::Bcd ? engine::paradox::kBcdWidth : unsigned(f.size)) << ':'
         << f.name;
  }
  EXPECT_EQ(lines[0], head.str());
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(lines[i + 1], ShowRecord(spec.fields, ours[i])) << "record " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, EngineWrites,
                         ::testing::Combine(::testing::Values(3, 4, 5, 7), ::testing::Bool()));

// pxlib accepts our primary index: it reads the .PX and attaches it to the table.
TEST(EngineWritesIndex, PxlibTakesOurPrimaryIndex) {
  TempDir dir;
  TableSpec spec;
  spec.blockSizeKB = 1;
  spec.fields = {engine::paradox::MakeField("Id", FieldType::Long),
                 engine::paradox::MakeField("Nome", FieldType::Alpha, 40)};
  spec.keyFieldCount = 1;
  std::vector<Record> records;
  const std::size_t n = 23 * 250;  // 250 data blocks: a two-level index
  for (std::size_t i = 0; i < n; ++i) {
    records.push_back({Value::Int(engine::paradox::testing::ShuffledKey(i, n)),
                       Value::Bytes("n" + std::to_string(i))});
  }
  const auto db = dir / "INDICE.DB";
  ASSERT_EQ(engine::paradox::testing::WriteTable(db, spec, records), engine::DBIERR_NONE);
  const std::string px = (dir / "INDICE.PX").string();
  const int rc = RunInChild([&] {
    FILE* dfp = std::fopen(db.c_str(), "rb");
    FILE* ifp = std::fopen(px.c_str(), "rb");
    if (!dfp || !ifp) return 2;
    pxdoc_t* doc = PX_new();
    pxdoc_t* index = PX_new();
    if (PX_open_fp(doc, dfp) < 0 || PX_open_fp(index, ifp) < 0) return 3;
    if (PX_read_primary_index(index) < 0) return 4;
    if (PX_add_primary_index(doc, index) < 0) return 5;
    if (index->px_head->px_numindexlevels != 2) return 6;
    if (PX_get_num_records(doc) != static_cast<int>(n)) return 7;
    return 0;
  }, 20);
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace interop
