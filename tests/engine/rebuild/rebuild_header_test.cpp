// A rebuilt table keeps what its header says of it: its level and version byte, the size rule
// of its header and the bytes the engine has no meaning for, its code page and sort order
// (known to the engine or not), and field names whole, in the table's own code page.
#include <gtest/gtest.h>

#include <functional>

#include "engine/paradox/codepage.h"
#include "engine/paradox/header.h"
#include "engine/paradox/header_offsets.h"
#include "tests/engine/paradox/table_fixtures.h"
#include "tests/engine/rebuild_fixture.h"

namespace engine::testing {
namespace {

namespace hdr = paradox::hdr;
using paradox::FieldType;
using paradox::MakeField;
using paradox::Value;

// 60 records: an alpha key "K0000".., a long and an alpha text.
paradox::TableSpec NamesSpec(int level, const std::string& sortOrder, const std::string& textName) {
  paradox::TableSpec spec;
  spec.level = level;
  spec.blockSizeKB = 1;
  spec.keyFieldCount = 1;
  spec.sortOrderName = sortOrder;
  spec.codePage = 866;
  spec.fields = {MakeField("Codigo", FieldType::Alpha, 8), MakeField("Qtd", FieldType::Short),
                 MakeField(textName, FieldType::Alpha, 12)};
  return spec;
}

void WriteNames(const fs::path& db, const paradox::TableSpec& spec, const std::string& text) {
  std::vector<paradox::testing::Record> rows;
  for (int i = 0; i < 60; ++i) {
    rows.push_back({Value::Bytes(KeyOf(i)), Value::Int(i), Value::Bytes(text)});
  }
  ASSERT_EQ(paradox::testing::WriteTable(db, spec, rows), DBIERR_NONE);
}

// The record bytes of every block along the chain, as stored.
std::vector<std::vector<std::uint8_t>> StoredRecords(const fs::path& db) {
  paradox::TableReader reader;
  EXPECT_EQ(reader.Open(db), DBIERR_NONE) << db;
  std::vector<std::vector<std::uint8_t>> out;
  EXPECT_EQ(reader.ForEachRecord([&](const paradox::RecordView& r) {
              out.emplace_back(r.data, r.data + reader.header().recordSize);
              return true;
            }),
            DBIERR_NONE);
  return out;
}

paradox::TableHeader HeaderOf(const fs::path& db) {
  paradox::TableHeader h;
  EXPECT_EQ(paradox::ReadTableHeader(db, h), DBIERR_NONE) << db;
  return h;
}

bool RebuildNoteSays(const fs::path& errors, const std::string& words) {
  for (const ResultRow& r : ReadResultTable(errors)) {
    if (r.what.find(words) != std::string::npos) return true;
  }
  return false;
}

class RebuildHeaderTest : public TableUtilityTest {};

// Version byte 3 (Paradox 3.0): a header only as long as its content, something of its own
// at 0x49. The rebuild gives back the same kind of file, named as the table, not as its work file.
TEST_F(RebuildHeaderTest, ALevel30TableComesBackAsALevel30Table) {
  const fs::path db = dataDir_ / "NOMES.DB";
  WriteNames(db, NamesSpec(3, "ascii", "Nome"), "Ana");
  const auto records = StoredRecords(db);
  Edit(db, [](auto& b) {
    const std::uint16_t size = paradox::LoadU16(b.data() + hdr::kHeaderSize);
    const std::uint16_t real = paradox::LoadU16(b.data() + hdr::kRealHeaderSize);
    b.erase(b.begin() + real, b.begin() + size);
    paradox::StoreU16(b.data() + hdr::kHeaderSize, real);
    b[hdr::kFileVersion] = 3;
    paradox::StoreU32(b.data() + hdr::kAutoIncrement, 0x44332211);
    b[0x13] = 0x5A;
    paradox::StoreU32(b.data() + hdr::kNumRecords, 7);  // a damage to repair
  });
  const paradox::TableHeader before = HeaderOf(db);
  ASSERT_GE(before.headerSize, 201);
  ASSERT_LE(before.headerSize, 409);

  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  const paradox::TableHeader after = HeaderOf(db);
  EXPECT_EQ(after.fileVersionID, 3);
  EXPECT_EQ(after.headerSize, before.headerSize);
  EXPECT_EQ(after.autoIncrement, 0x44332211u);
  EXPECT_EQ(after.raw[0x13], 0x5A);
  EXPECT_EQ(after.tableName, "NOMES.DB");
  EXPECT_EQ(after.numRecords, 60u);
  EXPECT_EQ(StoredRecords(db), records);
  std::int32_t level = -1;
  ASSERT_EQ(Verify(db, level), DBIERR_NONE);
  EXPECT_EQ(level, 0);
}

// A field name of 25 Cyrillic letters is 50 bytes of UTF-8 and 25 in code page 866, which a
// level-3 table under the Cyrillic order (code 0xC0) is in.
TEST_F(RebuildHeaderTest, LongNamesGoWholeInTheTablesCodePage) {
  const std::string name = "Количествопоставленныхед";  // 24 letters
  const std::string longName = name + "ы";                // 25
  const fs::path db = dataDir_ / "CIRIL.DB";
  std::string text;
  ASSERT_EQ(paradox::Utf8ToCodePage("Привет", 866, text), DBIERR_NONE);
  WriteNames(db, NamesSpec(3, "cyrr", longName), text);
  const auto records = StoredRecords(db);
  Edit(db, [](auto& b) { paradox::StoreU32(b.data() + hdr::kNumRecords, 7); });
  const paradox::TableHeader before = HeaderOf(db);
  ASSERT_EQ(before.sortOrderCode, 0xC0);
  EXPECT_EQ(before.fields[2].name, longName);  // shown in 866, as the sort order says
  ASSERT_EQ(before.fieldNameBytes[2].size(), 25u);

  std::vector<FLDDesc> fields(3);
  std::vector<IDXDesc> indexes(1);
  CRTblDesc desc{};
  desc.iFldCount = 3;
  desc.pfldDesc = fields.data();
  desc.iIdxCount = 1;
  desc.pidxDesc = indexes.data();
  ASSERT_EQ(TUFillCRTblDesc(session_, &desc, db.c_str(), 0), DBIERR_NONE);
  EXPECT_EQ(std::string(fields[2].szName), before.fieldNameBytes[2]);

  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  const paradox::TableHeader after = HeaderOf(db);
  EXPECT_EQ(after.fields[2].name, longName);
  EXPECT_EQ(after.fieldNameBytes, before.fieldNameBytes);
  EXPECT_EQ(after.sortOrderCode, 0xC0);
  EXPECT_EQ(StoredRecords(db), records);
}

// Headers the engine's writer would not make itself: each rebuilds, keeps what names its text
// and order, and keeps the records byte for byte and in their order.
struct KeptHeaderCase {
  const char* name;
  int level;
  std::function<void(std::vector<std::uint8_t>&)> edit;
  const char* note;  // words of the rebuild's note, or ""
};

class RebuildKeptHeaderTest : public RebuildHeaderTest,
                              public ::testing::WithParamInterface<KeptHeaderCase> {};

TEST_P(RebuildKeptHeaderTest, RebuildsAndKeepsIt) {
  const KeptHeaderCase& c = GetParam();
  const fs::path db = dataDir_ / "TEXTO.DB";
  std::string text;
  ASSERT_EQ(paradox::Utf8ToCodePage("Preço", 850, text), DBIERR_NONE);
  paradox::TableSpec spec = NamesSpec(c.level, "ascii", "Preço");
  spec.codePage = 850;
  WriteNames(db, spec, text);
  const auto records = StoredRecords(db);
  Edit(db, [&](auto& b) {
    c.edit(b);
    paradox::StoreU32(b.data() + hdr::kNumRecords, 7);  // a damage to repair
  });
  const paradox::TableHeader before = HeaderOf(db);

  ASSERT_EQ(RebuildAsTheWindowDoes(session_, db), DBIERR_NONE);
  const paradox::TableHeader after = HeaderOf(db);
  EXPECT_EQ(after.fileVersionID, before.fileVersionID);
  EXPECT_EQ(after.codePage, before.codePage);
  EXPECT_EQ(after.sortOrderCode, before.sortOrderCode);
  EXPECT_EQ(after.sortOrderName, before.sortOrderName);
  EXPECT_EQ(after.fieldNameBytes, before.fieldNameBytes);
  EXPECT_EQ(StoredRecords(db), records);
  if (*c.note) {
    EXPECT_TRUE(RebuildNoteSays(Result("Rebuild.DB"), c.note));
  }
}

// Where the sort-order name begins in a level-4+ header.
std::size_t SortNameAt(const std::vector<std::uint8_t>& b) {
  return hdr::kVariableOffsetBase + paradox::LoadU16(b.data() + hdr::kSortOrderNameOffset);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, RebuildKeptHeaderTest,
    ::testing::Values(
        KeptHeaderCase{"code_page_0", 4,
                       [](auto& b) { paradox::StoreU16(b.data() + hdr::kCodePage, 0); }, ""},
        KeptHeaderCase{"sort_order_the_engine_does_not_know", 5,
                       [](auto& b) {
                         std::memcpy(b.data() + SortNameAt(b), "china", 5);  // as long as "ascii"
                         b[hdr::kSortOrder] = 0x99;
                       },
                       "china"},
        KeptHeaderCase{"level3_sort_code_the_engine_cannot_name", 3,
                       [](auto& b) { b[hdr::kSortOrder] = 0x99; }, "0x99"},
        KeptHeaderCase{"level35_cyrillic_order", 3,
                       [](auto& b) { b[hdr::kSortOrder] = 0xC0; }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::testing
