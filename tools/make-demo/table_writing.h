#pragma once
// What every table of the demo folder is written with: a day as a date value, one table from
// its rows, and a list of named tables one after another.
#include <filesystem>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/paradox/table_writer.h"
#include "engine/paradox/value.h"
#include "engine/status.h"

namespace make_demo {

using Row = std::vector<engine::paradox::Value>;

// Text values in the table's code page; the first text that does not convert is remembered.
class Text {
 public:
  explicit Text(std::uint16_t codePage) : codePage_(codePage) {}
  engine::paradox::Value operator()(std::string_view utf8);
  engine::DBIResult status() const { return status_; }

 private:
  std::uint16_t codePage_;
  engine::DBIResult status_ = engine::DBIERR_NONE;
};

// The date value of a day of the proleptic Gregorian calendar.
engine::paradox::Value Date(int y, unsigned m, unsigned d);

// Writes the table at path from spec and rows, replacing a table of that name.
engine::DBIResult WriteTable(const std::filesystem::path& path,
                             const engine::paradox::TableSpec& spec, const std::vector<Row>& rows);

// A table of the demo folder: its file name and the function that writes it into a folder.
struct NamedTable {
  const char* name;
  engine::DBIResult (*write)(const std::filesystem::path& dir);
};

// Writes each table into dataDir in turn and stops at the first that fails, naming it in
// failedTable.
engine::DBIResult WriteTables(const std::filesystem::path& dataDir,
                              std::span<const NamedTable> tables, std::string& failedTable);

}  // namespace make_demo
