// Tables pxlib writes (levels 5 and 7, each field type it round-trips, keyed with its .PX,
// blobs in its .MB) read back record by record through our reader as pxlib was given them.
#include <gtest/gtest.h>

#include <tuple>

#include "engine/paradox/companions.h"
#include "engine/paradox/header.h"
#include "pxlib_peer.h"
#include "tests/engine/paradox/table_fixtures.h"
#include "tests/engine/paradox/temp_dir.h"

namespace interop {
namespace {

using engine::paradox::MakeField;
using engine::paradox::testing::Record;
using engine::paradox::testing::TempDir;

// Has pxlib write sixty generated records as a table with its blob file and, in keyed runs, a
// primary index, then reads the table back through the engine's reader and compares header, fields
// and values. One field list drives the writing and the comparison, and values are matched to
// fields by position, so PxlibRecord must push its values in the order PxlibFields lists the
// fields. The writer fills a raw record buffer field by field and closes its documents before the
// reader opens the path.
std::vector<FieldDef> PxlibFields() {
  return {MakeField("Id", FieldType::Long),         MakeField("Nome", FieldType::Alpha, 12),
          MakeField("Data", FieldType::Date),       MakeField("Qtd", FieldType::Short),
          MakeField("Preco", FieldType::Money),     MakeField("Peso", FieldType::Number),
          MakeField("Ativo", FieldType::Logical),   MakeField("Hora", FieldType::Time),
          MakeField("Quando", FieldType::Timestamp), MakeField("Seq", FieldType::AutoInc),
          MakeField("Valor", FieldType::Bcd, 2),    MakeField("Bytes", FieldType::Bytes, 4),
          MakeField("Obs", FieldType::Memo, 20),    MakeField("Arquivo", FieldType::Binary, 15),
          MakeField("Texto", FieldType::FormattedMemo, 12),
          MakeField("Objeto", FieldType::OleObject, 14)};
}

// The values of record `i`, keys ascending as pxlib needs them; blank now and then.
Record PxlibRecord(std::size_t i) {
  // A signed copy of the index: with an unsigned one, expressions such as k * 13 - 500 would wrap
  // instead of going below zero.
  const auto k = static_cast<std::int64_t>(i);
  // Spreads blanks diagonally over the columns: record 0 leaves fields 4 and 13 blank, record 3
  // fields 1 and 10. Fields 0 and 9 never ask, so the key and the autoincrement always hold a
  // value.
  auto blank = [&](std::size_t field) { return (i + field) % 9 == 4; };
  Record r;
  r.push_back(Value::Int(k * 3 + 1));
  r.push_back(blank(1) ? Value::Null() : Value::Bytes("nome " + std::to_string(i)));
  r.push_back(blank(2) ? Value::Null() : Value::Int(730'000 + k));
  // Runs from -500 at record 0 to 267 at record 59, so both signs occur and a 16-bit field can
  // hold them all.
  r.push_back(blank(3) ? Value::Null() : Value::Int(k * 13 - 500));
  r.push_back(blank(4) ? Value::Null() : Value::Double(k * 0.75 - 20.5));
  r.push_back(blank(5) ? Value::Null() : Value::Double(k / 7.0 - 3));
  r.push_back(blank(6) ? Value::Null() : Value::Bool(i % 3 == 0));
  r.push_back(blank(7) ? Value::Null() : Value::Int((k * 987'654) % 86'400'000));
  r.push_back(blank(8) ? Value::Null() : Value::Double(63'716'202'001'000.0 + k * 60'000));
  r.push_back(Value::Int(k + 1));
  // Decimal text of both signs with one decimal: "-300.5" for record 0, "30.5" for record 30.
  r.push_back(blank(10) ? Value::Null() : Value::Bytes(std::to_string(k * 11 - 300) + ".5"));
  // Exactly the four bytes the field is wide: 01, 02, a letter that cycles from a to z, and FF.
  r.push_back(blank(11) ? Value::Null() : Value::Bytes(std::string("\x01\x02", 2) + char('a' + i % 26) + '\xFF'));
  static const std::size_t sizes[] = {4, 100, 2048, 2049, 7000};
  // The four blob fields take their lengths in rotation. Record 0 gets 2048 bytes in field 12, a
  // blank in field 13, 7000 bytes in field 14 and 4 in field 15.
  for (std::size_t field = 12; field < 16; ++field) {
    r.push_back(blank(field) ? Value::Null()
                             : Value::Bytes(engine::paradox::testing::Pattern(
                                   sizes[(i + field) % 5], i + field)));
  }
  return r;
}

// Writes the table with pxlib, its own encodings throughout.
void WriteWithPxlib(const std::string& dbPath, int fileVersion, bool keyed,
                    const std::vector<FieldDef>& fields, const std::vector<Record>& records) {
  pxdoc_t* doc = PX_new();
  // pxlib takes the field array and its names over, and frees them with the document.
  auto* pf = static_cast<pxfield_t*>(doc->malloc(doc, fields.size() * sizeof(pxfield_t), "fields"));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    pf[i].px_fname = PX_strdup(doc, fields[i].name.c_str());
    // The engine's enum value goes to pxlib unchanged, so its numbers must equal pxlib's own type
    // codes.
    pf[i].px_ftype = static_cast<char>(fields[i].type);
    // For Bcd, FieldDef's size holds the number of decimals, which pxlib wants in px_fdc, while
    // its length is given as 17. Valor, of size 2, thus becomes length 17 with 2 decimals.
    pf[i].px_flen = fields[i].type == FieldType::Bcd ? 17 : fields[i].size;
    pf[i].px_fdc = fields[i].type == FieldType::Bcd ? fields[i].size : 0;
  }
  // A failed ASSERT returns from this helper only, not from the test that called it, so the caller
  // has to look for a fatal failure itself.
  ASSERT_GE(PX_create_file(doc, pf, int(fields.size()), dbPath.c_str(),
                           keyed ? pxfFileTypIndexDB : pxfFileTypNonIndexDB), 0);
  doc->px_head->px_fileversion = fileVersion;
  if (keyed) doc->px_head->px_primarykeyfields = 1;
  // Replaces the last two characters, so the path must end in a two-letter extension: PXLIB.DB
  // gives PXLIB.MB.
  std::string mbPath = dbPath.substr(0, dbPath.size() - 2) + "MB";
  ASSERT_GE(PX_set_blob_file(doc, mbPath.c_str()), 0);
  std::vector<char> rec(PX_get_recordsize(doc));
  for (const Record& r : records) {
    // The buffer is reused and null values are not written below, so without this a blank field
    // would keep the bytes of the record before.
    std::fill(rec.begin(), rec.end(), 0);
    char* at = rec.data();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const FieldDef& f = fields[i];
      const Value& v = r[i];
      const int width = int(engine::paradox::FieldWidth(f.type, f.size));
      if (!v.is_null()) {
        switch (f.type) {
          case FieldType::Alpha: PX_put_data_alpha(doc, at, width, const_cast<char*>(v.as_bytes().c_str())); break;
          case FieldType::Bytes: PX_put_data_bytes(doc, at, width, const_cast<char*>(v.as_bytes().data())); break;
          case FieldType::Short: PX_put_data_short(doc, at, 2, short(v.as_int())); break;
          case FieldType::Date:
          case FieldType::Long:
          case FieldType::Time:
          case FieldType::AutoInc: PX_put_data_long(doc, at, 4, int(v.as_int())); break;
          case FieldType::Money:
          case FieldType::Number:
          case FieldType::Timestamp: PX_put_data_double(doc, at, 8, v.as_double()); break;
          case FieldType::Logical: PX_put_data_byte(doc, at, 1, v.as_bool() ? 1 : 0); break;
          // The length passed here is the number of decimals, not the byte width the other text
          // and byte fields pass.
          case FieldType::Bcd: PX_put_data_bcd(doc, at, f.size, const_cast<char*>(v.as_bytes().c_str())); break;
          default:
            PX_put_data_blob(doc, at, width, const_cast<char*>(v.as_bytes().data()),
                             int(v.as_bytes().size()));
        }
      }
      // Moves on for null fields too; otherwise every field after a blank would land at the wrong
      // offset.
      at += width;
    }
    ASSERT_GE(PX_put_record(doc, rec.data()), 0);
  }
  if (keyed) {
    pxdoc_t* index = PX_new();
    std::string pxPath = dbPath.substr(0, dbPath.size() - 2) + "PX";
    auto* keyField = static_cast<pxfield_t*>(index->malloc(index, sizeof(pxfield_t), "key"));
    *keyField = pf[0];
    // The struct copy above also copied the name pointer, which belongs to the table's document.
    // The index frees its own names, so it needs its own copy or the same string would be freed
    // twice.
    keyField->px_fname = PX_strdup(index, fields[0].name.c_str());
    ASSERT_GE(PX_create_file(index, keyField, 1, pxPath.c_str(), pxfFileTypPrimIndex), 0);
    // Built from the table's document, so it comes after the last record is put and before that
    // document is closed.
    ASSERT_GE(PX_write_primary_index(doc, index), 0);
    PX_close(index);
    PX_delete(index);
  }
  PX_close(doc);
  PX_delete(doc);
}

class PxlibWrites : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(PxlibWrites, OurReaderGetsWhatPxlibWasGiven) {
  const auto [fileVersion, keyed] = GetParam();
  TempDir dir;
  const auto fields = PxlibFields();
  std::vector<Record> records;
  for (std::size_t i = 0; i < 60; ++i) records.push_back(PxlibRecord(i));
  const auto db = dir / "PXLIB.DB";
  WriteWithPxlib(db.string(), fileVersion, keyed, fields, records);
  // Stops here when the writer gave up early, since the table may then be incomplete.
  if (::testing::Test::HasFatalFailure()) return;

  engine::paradox::TableHeader h;
  ASSERT_EQ(engine::paradox::ReadTableHeader(db, h), engine::DBIERR_NONE);
  EXPECT_EQ(h.tableLevel(), fileVersion == 50 ? 5 : 7);
  EXPECT_EQ(h.isKeyed(), keyed);
  EXPECT_EQ(h.numRecords, records.size());
  ASSERT_EQ(h.fields.size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(h.fields[i], fields[i]);

  std::vector<Record> back;
  ASSERT_EQ(engine::paradox::testing::ReadRecords(db, back), engine::DBIERR_NONE);
  ASSERT_EQ(back.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (std::size_t f = 0; f < fields.size(); ++f) {
      // Compared with what Stored makes of the value for this field, not with the raw value handed
      // to pxlib.
      EXPECT_EQ(back[i][f], engine::paradox::testing::Stored(fields[f], records[i][f]))
          << "record " << i << " field " << fields[f].name;
    }
  }
  if (keyed) {
    auto px = engine::paradox::FindCompanion(db, "PX");
    ASSERT_TRUE(px);
    engine::paradox::TableReader index;
    ASSERT_EQ(index.Open(*px), engine::DBIERR_NONE);
    EXPECT_EQ(index.header().fileType, engine::paradox::FileType::PrimaryIndex);
    // The callback looks at nothing: what counts is that the walk through the index ends without
    // an error.
    EXPECT_EQ(index.ForEachRecord([](const engine::paradox::RecordView&) { return true; }),
              engine::DBIERR_NONE);
  }
}

// Two versions by two key settings, four runs in all.
INSTANTIATE_TEST_SUITE_P(Levels5And7, PxlibWrites,
                         ::testing::Combine(::testing::Values(50, 70), ::testing::Bool()));

}  // namespace
}  // namespace interop
