#pragma once
// A sound keyed table made by our writer, the ways the tests damage it on purpose, and
// readers of the result tables the table utility writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/dbi.h"
#include "engine/session/engine_start.h"
#include "engine/paradox/bytes.h"
#include "engine/paradox/codepage.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/table_reader.h"
#include "engine/paradox/table_writer.h"
#include "tests/engine/paradox/temp_dir.h"
#include "engine/paradox/value_codec.h"
#include "tests/engine/engine_fixture.h"

namespace engine::testing {

namespace fs = std::filesystem;

// 200 records of 38 bytes in 1 KB blocks: 26 a block, 8 blocks; a 10-byte alpha key "K0000"..
// "K0199" under ascii, a long, a date and a memo whose longer values go to the .MB.
constexpr int kRecords = 200;
constexpr unsigned kRecordSize = 38;
constexpr unsigned kPerBlock = 26;
constexpr unsigned kDateOffset = 14;
constexpr unsigned kMemoOffset = 18;

inline std::string KeyOf(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "K%04d", i);
  return text;
}

inline paradox::TableSpec SampleSpec() {
  using paradox::FieldType;
  using paradox::MakeField;
  paradox::TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = 1;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Codigo", FieldType::Alpha, 10), MakeField("Qtd", FieldType::Long),
                 MakeField("Dia", FieldType::Date), MakeField("Nota", FieldType::Memo, 20)};
  return spec;
}

// The memo of record `i`: every third one is longer than the 10-byte leader and lives in the
// .MB.
inline std::string SampleMemo(int i) {
  return i % 3 == 0 ? "nota longa do registro " + std::to_string(i) : "n" + std::to_string(i);
}

inline void MakeSampleTable(const fs::path& db, int records = kRecords) {
  using paradox::Value;
  paradox::TableWriter writer;
  ASSERT_EQ(writer.Create(db, SampleSpec(), paradox::IfExists::Replace), DBIERR_NONE);
  for (int i = 0; i < records; ++i) {
    ASSERT_EQ(writer.Append({Value::Bytes(KeyOf(i)), Value::Int(i), Value::Int(730000 + i),
                             Value::Bytes(SampleMemo(i))}),
              DBIERR_NONE);
  }
  ASSERT_EQ(writer.Finish(), DBIERR_NONE);
}

using paradox::testing::ReadAll;
using paradox::testing::WriteAll;

// Edits a file's bytes in place.
inline void Edit(const fs::path& path, const std::function<void(std::vector<std::uint8_t>&)>& edit) {
  std::vector<std::uint8_t> bytes = ReadAll(path);
  edit(bytes);
  WriteAll(path, bytes);
}

// Where block `n` (1-based) and record `r` (0-based) of it start in a table file.
inline std::size_t BlockAt(const std::vector<std::uint8_t>& file, unsigned n) {
  return paradox::LoadU16(file.data() + 2) + std::size_t(n - 1) * 1024u * file[5];
}
inline std::size_t RecordAt(const std::vector<std::uint8_t>& file, unsigned n, unsigned r) {
  return BlockAt(file, n) + 6 + std::size_t(r) * kRecordSize;
}

// One row of a result table written by the verifier or the rebuild.
struct ResultRow {
  int level = 0;
  std::string what;
  std::string file;
  std::int64_t block = -1;
  std::int64_t record = -1;
};

inline std::vector<ResultRow> ReadResultTable(const fs::path& db) {
  std::vector<ResultRow> rows;
  paradox::TableReader reader;
  EXPECT_EQ(reader.Open(db), DBIERR_NONE) << db;
  std::vector<paradox::Value> values;
  EXPECT_EQ(reader.ForEachRecord([&](const paradox::RecordView& r) {
              EXPECT_EQ(reader.DecodeRecord(r.data, values), DBIERR_NONE);
              ResultRow row;
              row.level = static_cast<int>(values[0].as_int());
              std::string text;
              // The texts are in code page 1252; the tests look for ASCII words in them.
              row.what = values[1].is_null() ? "" : values[1].as_bytes();
              row.file = values[2].is_null() ? "" : values[2].as_bytes();
              row.block = values[3].is_null() ? -1 : values[3].as_int();
              row.record = values[4].is_null() ? -1 : values[4].as_int();
              rows.push_back(row);
              return true;
            }),
            DBIERR_NONE);
  return rows;
}

inline std::string Cp1252(const std::string& utf8) {
  std::string out;
  EXPECT_EQ(paradox::Utf8ToCodePage(utf8, 1252, out), DBIERR_NONE);
  return out;
}

// Whether a row of a result table says `words` (UTF-8; the table holds code page 1252).
inline bool HasRow(const std::vector<ResultRow>& rows, const std::string& words) {
  const std::string want = Cp1252(words);
  for (const ResultRow& r : rows) {
    if (r.what.find(want) != std::string::npos) return true;
  }
  return false;
}

// The keys of a table's records along its chain (empty and a failure when it cannot be read).
inline std::vector<std::string> KeysOf(const fs::path& db) {
  std::vector<std::string> keys;
  paradox::TableReader reader;
  if (reader.Open(db) != DBIERR_NONE) return keys;
  const paradox::FieldDef& key = reader.fields()[0];
  EXPECT_EQ(reader.ForEachRecord([&](const paradox::RecordView& r) {
              paradox::Value v = paradox::DecodeField(key, r.data);
              keys.push_back(v.is_null() ? "" : v.as_bytes());
              return true;
            }),
            DBIERR_NONE)
      << db;
  return keys;
}

// A folder with an engine whose private folder is inside the test's temporary folder, and
// one open table-utility session.
class TableUtilityTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    privateDir_ = tmp_.path() / "priv";
    dataDir_ = tmp_.path() / "dados";
    fs::create_directories(dataDir_);
    WriteConfig("[Engine]\nPRIVATE DIR=" + privateDir_.string() + "\n");
    ASSERT_EQ(TUInit(&session_), DBIERR_NONE);
  }
  void TearDown() override {
    TUExit(session_);
    EngineTest::TearDown();
  }
  DBIResult Verify(const fs::path& db, std::int32_t& level) {
    level = -99;
    return TUVerifyTable(session_, db.c_str(), "PARADOX", "VERIFY.DB", 0, 0, &level);
  }
  fs::path Result(const std::string& name) const { return privateDir_ / name; }

  hTUSes session_ = 0;
  fs::path privateDir_;
  fs::path dataDir_;
};

}  // namespace engine::testing
