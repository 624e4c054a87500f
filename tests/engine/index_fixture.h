#pragma once
// Tables made by our own writer for the index tests, and the file surgery that damages them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/access/dbtables.h"
#include "engine/paradox/table_writer.h"
#include "engine/access/table.h"
#include "tests/engine/paradox/temp_dir.h"

namespace engine::testing {

using paradox::FieldType;
using paradox::MakeField;
using paradox::TableSpec;
using paradox::Value;

struct ItemsTable {
  int level = 7;
  bool keyed = true;
  int records = 50;
  std::string sortOrder = "ascii";
  bool upperNames = false;  // names and cities in capital letters only
};

// ITEMS: Code (key when keyed), Name, City, Day, Qty, Price, Ref (unique values), and a memo
// at level 4 and up. Level 3 and 4 tables have no long integers: Code and Ref are shorts.
inline TableSpec ItemsSpec(const ItemsTable& t) {
  TableSpec spec;
  spec.level = t.level;
  spec.sortOrderName = t.sortOrder;
  spec.keyFieldCount = t.keyed ? 1 : 0;
  const FieldType whole = t.level >= 5 ? FieldType::Long : FieldType::Short;
  spec.fields = {MakeField("Code", whole),         MakeField("Name", FieldType::Alpha, 20),
                 MakeField("City", FieldType::Alpha, 16), MakeField("Day", FieldType::Date),
                 MakeField("Qty", FieldType::Short),      MakeField("Price", FieldType::Money),
                 MakeField("Ref", whole)};
  if (t.level >= 4) spec.fields.push_back(MakeField("Note", FieldType::Memo, 20));
  return spec;
}

inline std::vector<Value> ItemsRecord(const ItemsTable& t, int i) {
  static const char* cities[] = {"Recife", "Natal", "Belem", "Manaus", "Santos"};
  std::string name = "Cliente " + std::to_string((i * 37) % 23);
  std::string city = cities[i % 5];
  if (t.upperNames) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : city) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  std::vector<Value> row{Value::Int((i * 7919) % 10007 + 1),
                         Value::Bytes(name),
                         i % 7 == 3 ? Value::Null() : Value::Bytes(city),
                         Value::Int(730000 + (i * 13) % 400),
                         Value::Int((i * 31) % 50 - 25),
                         Value::Double(i * 2.5 - 40),
                         Value::Int(20000 - i)};
  if (t.level >= 4) row.push_back(Value::Bytes("nota " + std::to_string(i)));
  return row;
}

inline void MakeItems(const std::filesystem::path& db, const ItemsTable& t) {
  paradox::TableWriter w;
  ASSERT_EQ(w.Create(db, ItemsSpec(t), paradox::IfExists::Replace), DBIERR_NONE);
  for (int i = 0; i < t.records; ++i) ASSERT_EQ(w.Append(ItemsRecord(t, i)), DBIERR_NONE) << i;
  ASSERT_EQ(w.Finish(), DBIERR_NONE);
}

using paradox::testing::ReadAll;
using paradox::testing::WriteAll;

// The status of an EDBEngineError that `f` raises, or 0 when it raises none.
template <typename F>
DBIResult StatusOf(F&& f, std::string* message = nullptr) {
  try {
    f();
  } catch (const EDBEngineError& e) {
    if (message) *message = e.what();
    return e.ErrorCode();
  }
  return DBIERR_NONE;
}

// The file names in a folder, sorted.
inline std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace engine::testing
