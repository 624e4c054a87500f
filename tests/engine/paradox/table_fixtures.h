/*
 * Makes field lists and repeatable records, writes them through TableWriter and reads them back
 * through TableReader. Sample values follow from the field, the row index and the key number, so a
 * test can work them out again instead of keeping what it wrote. Stored turns a written value into
 * the one to expect on reading. ReadTree goes below the records and unpacks the entries of an
 * index file block by block.
 */
#pragma once
// Tables made by our own writer for the tests: field lists, deterministic values, and
// helpers that read a table back and check the structure other Paradox software relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/paradox/bytes.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/table_reader.h"
#include "engine/paradox/table_writer.h"
#include "engine/paradox/value_codec.h"

namespace engine::paradox::testing {

using Record = std::vector<Value>;

// Every field type the level has; the first field suits a key.
inline std::vector<FieldDef> AllFieldsForLevel(int level) {
  std::vector<FieldDef> f;
  // Long integers are refused below level 5, so the key falls back to a Short.
  f.push_back(level >= 5 ? MakeField("Codigo", FieldType::Long)
                         : MakeField("Codigo", FieldType::Short));
  f.push_back(MakeField("Nome", FieldType::Alpha, 20));
  f.push_back(MakeField("Data", FieldType::Date));
  f.push_back(MakeField("Qtd", FieldType::Short));
  f.push_back(MakeField("Preco", FieldType::Money));
  f.push_back(MakeField("Peso", FieldType::Number));
  if (level >= 4) {
    // A blob field's size is 10 bytes of descriptor plus the leader, so these five fields have
    // leaders of 10, 5, 2, 0 and 6 bytes. A Memo with a leader of 0 would be refused.
    f.push_back(MakeField("Obs", FieldType::Memo, 20));
    f.push_back(MakeField("Arquivo", FieldType::Binary, 15));
    f.push_back(MakeField("Texto", FieldType::FormattedMemo, 12));
    f.push_back(MakeField("Objeto", FieldType::OleObject, 10));
    f.push_back(MakeField("Foto", FieldType::Graphic, 16));
  }
  if (level >= 5) {
    f.push_back(MakeField("Grande", FieldType::Long));
    f.push_back(MakeField("Ativo", FieldType::Logical));
    f.push_back(MakeField("Hora", FieldType::Time));
    f.push_back(MakeField("Quando", FieldType::Timestamp));
    f.push_back(MakeField("Seq", FieldType::AutoInc));
    f.push_back(MakeField("Valor", FieldType::Bcd, 2));
    f.push_back(MakeField("Bytes", FieldType::Bytes, 5));
  }
  return f;
}

// The modulo gives 0 to 250, so each byte lies in 1 to 251 and no NUL can pass for padding or a
// blank field. With seed 0 the bytes begin 2, 33, 64.
inline std::string Pattern(std::size_t n, std::size_t seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7 + 1) % 251 + 1);
  return s;
}

// A value for field `f` of record `i`; `key` is the record's unique key number. Every field
// but the key is blank now and then. Blob sizes cycle through leader, shared-block and
// own-block sizes.
inline Value SampleValue(const FieldDef& f, std::size_t i, std::int64_t key, bool isKey) {
  // This comes before the blank rule because a second blank key would be refused as a repeat. Rows
  // 3, 10, 17 and so on blank the other fields all at once.
  if (isKey) return Value::Int(key);
  if (i % 7 == 3) return Value::Null();
  const auto k = static_cast<std::int64_t>(i);
  switch (f.type) {
    case FieldType::Alpha: return Value::Bytes("Cliente " + std::to_string(i % 1000));
    case FieldType::Date: return Value::Int(700'000 + k);
    case FieldType::Short: return Value::Int((k * 37) % 32767 - 16000);
    // Fits a Long up to i = 21974; the next row would pass 2'147'483'647 and be refused.
    case FieldType::Long: return Value::Int(k * 100'003 - 50'000'000);
    case FieldType::Money: return Value::Double(double(k) * 1.25 - 300.5);
    case FieldType::Number: return Value::Double(double(k) / 3.0 - 7.0);
    case FieldType::Logical: return Value::Bool(i % 2 == 0);
    case FieldType::Time: return Value::Int((k * 1'234'567) % 86'400'000);
    case FieldType::Timestamp: return Value::Double(63'716'202'001'000.0 + double(k) * 1000.0);
    // The writer puts its own number here, so the null does not read back as null and Stored does
    // not predict it.
    case FieldType::AutoInc: return Value::Null();
    case FieldType::Bcd: return Value::Bytes(std::to_string(k * 17 - 999) + ".25");
    case FieldType::Bytes: return Value::Bytes(Pattern(f.size, i));
    default: {  // blobs
      static const std::size_t sizes[] = {3, 200, 2048, 2049, 5000, 1};
      return Value::Bytes(Pattern(sizes[i % 6], i + f.size));
    }
  }
}

// Key numbers in an order that is not sorted, so that the writer has to sort.
inline std::int64_t ShuffledKey(std::size_t i, std::size_t n) {
  // 7919 is prime, so the keys are 1 to n, once each, unless n is a multiple of 7919. For n = 5
  // they come as 1, 5, 4, 3, 2.
  return static_cast<std::int64_t>((i * 7919) % n) + 1;
}

inline std::vector<Record> SampleRecords(const std::vector<FieldDef>& fields, std::size_t n,
                                         bool keyed) {
  std::vector<Record> out;
  for (std::size_t i = 0; i < n; ++i) {
    Record r;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      r.push_back(SampleValue(fields[f], i, ShuffledKey(i, n), keyed && f == 0));
    }
    // Replaces the sample, which may be blank, with a row number that fits a Short. Repeats past
    // 30000 rows are fine without a key.
    if (!keyed && !r.empty()) r[0] = Value::Int(static_cast<std::int64_t>(i % 30000));
    out.push_back(std::move(r));
  }
  return out;
}

inline DBIResult WriteTable(const std::filesystem::path& path, const TableSpec& spec,
                            const std::vector<Record>& records) {
  TableWriter w;
  if (DBIResult rc = w.Create(path, spec); rc != DBIERR_NONE) return rc;
  for (const Record& r : records) {
    if (DBIResult rc = w.Append(r); rc != DBIERR_NONE) return rc;
  }
  return w.Finish();
}

inline DBIResult ReadRecords(const std::filesystem::path& path, std::vector<Record>& out) {
  out.clear();
  TableReader r;
  if (DBIResult rc = r.Open(path); rc != DBIERR_NONE) return rc;
  // Keeps the code of a failed decode, which ends the walk and wins over what ForEachRecord
  // returns. The record that failed is still added, as the last one in out.
  DBIResult inner = DBIERR_NONE;
  DBIResult rc = r.ForEachRecord([&](const RecordView& rec) {
    Record values;
    inner = r.DecodeRecord(rec.data, values);
    out.push_back(std::move(values));
    return inner == DBIERR_NONE;
  });
  return inner != DBIERR_NONE ? inner : rc;
}

// What a value reads back as once written to a field.
inline Value Stored(const FieldDef& f, const Value& v) {
  if (v.is_null()) return v;
  if (f.type == FieldType::Bytes) {
    std::string b = v.as_bytes();
    b.resize(f.size, '\0');
    return Value::Bytes(b);
  }
  if (f.type == FieldType::Bcd) {
    std::uint8_t buf[17];
    // A round trip through the codec fills in the decimals: "5" with 2 decimals becomes "5.00".
    EncodeBcd(v.as_bytes(), f.size, buf);
    return Value::Bytes(DecodeBcd(buf, f.size));
  }
  return v;
}

// One index-tree file read whole: entries by block, each (key, child block, count).
struct TreeEntry {
  std::string key;
  std::uint16_t block;
  std::uint16_t count;
};
struct Tree {
  TableHeader header;
  std::map<std::uint16_t, std::vector<TreeEntry>> blocks;
  // Block numbers in the order they were visited, which the map does not keep.
  std::vector<std::uint16_t> chain;
};

inline std::uint16_t LoadU16BE(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

inline Tree ReadTree(const std::filesystem::path& path, unsigned keyWidth) {
  Tree t;
  TableReader r;
  EXPECT_EQ(r.Open(path), DBIERR_NONE);
  t.header = r.header();
  EXPECT_EQ(r.ForEachBlock([&](const BlockView& b) {
    t.chain.push_back(b.number);
    auto& entries = t.blocks[b.number];
    for (unsigned i = 0; i < b.recordCount; ++i) {
      // An entry is the key and then three two-byte numbers, high byte first, with the top bit
      // flipped: stored 80 05 means 5. With a 4-byte key the entries lie 10 bytes apart, so a
      // wrong keyWidth misreads everything after the first key byte run.
      const std::uint8_t* e = b.records + i * (keyWidth + 6);
      entries.push_back(TreeEntry{std::string(reinterpret_cast<const char*>(e), keyWidth),
                                  std::uint16_t(LoadU16BE(e + keyWidth) ^ 0x8000),
                                  std::uint16_t(LoadU16BE(e + keyWidth + 2) ^ 0x8000)});
      EXPECT_EQ(LoadU16BE(e + keyWidth + 4), 0x8000);  // a stored 0
    }
    return true;
  }), DBIERR_NONE);
  return t;
}

}  // namespace engine::paradox::testing
