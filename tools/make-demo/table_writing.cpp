/*
 * Holds the steps that the table builders share: turning text and days into values, writing rows
 * to one table file, and running a list of builders until one fails.
 */
#include "tools/make-demo/table_writing.h"

#include <chrono>

#include "engine/paradox/codepage.h"
#include "engine/paradox/dates.h"

namespace make_demo {

using engine::DBIERR_NONE;
using engine::DBIResult;
using engine::paradox::Value;

// Returns a value even when the conversion fails, so rows can be built without a check for each
// text; the caller must ask status() afterwards.
Value Text::operator()(std::string_view utf8) {
  std::string bytes;
  DBIResult s = engine::paradox::Utf8ToCodePage(utf8, codePage_, bytes);
  if (s != DBIERR_NONE && status_ == DBIERR_NONE) status_ = s;
  return Value::Bytes(std::move(bytes));
}

Value Date(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return Value::Int(engine::paradox::DayNumberFromDate(year{y} / month{m} / day{d}));
}

DBIResult WriteTable(const std::filesystem::path& path, const engine::paradox::TableSpec& spec,
                     const std::vector<Row>& rows) {
  engine::paradox::TableWriter writer;
  if (DBIResult s = writer.Create(path, spec, engine::paradox::IfExists::Replace);
      s != DBIERR_NONE) {
    return s;
  }
  for (const Row& row : rows) {
    if (DBIResult s = writer.Append(row); s != DBIERR_NONE) return s;
  }
  return writer.Finish();
}

DBIResult WriteTables(const std::filesystem::path& dataDir, std::span<const NamedTable> tables,
                      std::string& failedTable) {
  for (const NamedTable& t : tables) {
    if (DBIResult s = t.write(dataDir); s != DBIERR_NONE) {
      // Set only on failure: when all tables succeed, the caller's string is left as it was.
      failedTable = t.name;
      return s;
    }
  }
  return DBIERR_NONE;
}

}  // namespace make_demo
