/*
 * Collects findings and writes them as a table in the private folder. FindingList keeps a limited
 * number of rows for each distinct problem text and sums up the rest in one closing row.
 * ResultTablePath turns a caller's bare name into a location, starting the engine if needed, and
 * WriteFindingTable writes the rows there, converting text to the table's code page.
 */
#include "engine/session/findings.h"

#include <string_view>

#include "engine/paradox/codepage.h"
#include "engine/paradox/table_writer.h"
#include "engine/session/engine_start.h"
#include "engine/session/names.h"

namespace engine {

namespace {

constexpr std::uint16_t kResultCodePage = 1252;
constexpr unsigned kProblemWidth = 200;
constexpr unsigned kFileWidth = 100;

// Text for an alpha field of the result table: in its code page, characters it lacks as "?",
// cut to the field's width.
std::string FieldText(std::string_view utf8, unsigned width) {
  std::string out;
  // The whole text is tried first; only when that fails is it converted character by character, so
  // one bad character costs a single "?" and not the entire message.
  if (paradox::Utf8ToCodePage(utf8, kResultCodePage, out) != DBIERR_NONE) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
      const unsigned char c = static_cast<unsigned char>(utf8[i]);
      // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14, so three. A
      // stray byte counts as one, so the loop always advances, and substr stops at the end of a
      // truncated sequence.
      std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      std::string piece;
      if (paradox::Utf8ToCodePage(utf8.substr(i, len), kResultCodePage, piece) == DBIERR_NONE &&
          piece.find('\0') == std::string::npos) {
        out += piece;
      } else {
        out += '?';
      }
      i += len;
    }
  }
  // Cut after conversion: code page 1252 uses one byte per character, so no character is split.
  if (out.size() > width) out.resize(width);
  return out;
}

// A negative block or record means there is none, and is stored as null.
paradox::Value NumberOrNull(std::int64_t v) {
  return v < 0 ? paradox::Value::Null() : paradox::Value::Int(v);
}

}  // namespace

void FindingList::Report(const Finding& finding) {
  // Raised before the row limit applies, so a dropped finding still counts towards the level.
  level_ = std::max(level_, static_cast<int>(finding.level));
  std::size_t& seen = perKind_[finding.what];
  ++seen;
  if (seen <= kRowsPerKind) {
    rows_.push_back(finding);
  } else if (seen == kRowsPerKind + 1) {
    // Kept as the sample for the closing row, which thus shows the file, block and record where
    // the omitted ones begin.
    firstDropped_[finding.what] = finding;
  }
}

std::vector<Finding> FindingList::rows() const {
  std::vector<Finding> out = rows_;
  for (const auto& [what, first] : firstDropped_) {
    Finding more = first;
    // The count includes the sample itself: five findings past the limit give "mais 5".
    more.what = what + " (mais " + std::to_string(perKind_.at(what) - kRowsPerKind) +
                " ocorrências a partir daqui)";
    out.push_back(more);
  }
  return out;
}

DBIResult ResultTablePath(const char* name, std::filesystem::path& out) {
  if (name == nullptr) return DBIERR_INVALIDPARAM;
  const std::string_view text(name);
  // A bare file name only: a result table never goes anywhere but the private folder.
  if (text.empty() || text == "." || text == ".." ||
      text.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return DBIERR_INVALIDPARAM;
  }
  // Reached only with an acceptable name, so a bad one never starts the engine.
  if (DBIResult rc = StartEngine(); rc != DBIERR_NONE) return rc;
  const std::string& dir = RunningConfig().privateDir;
  if (dir.empty()) return DBIERR_PRIVDIR;
  std::filesystem::path file(std::string{text});
  // "VERIFY" becomes "VERIFY.DB", while "Backup.Db" stays as it is.
  if (!file.has_extension()) file += ".DB";
  out = std::filesystem::path(dir) / file;
  return DBIERR_NONE;
}

DBIResult WriteFindingTable(const std::filesystem::path& dbPath,
                            const std::vector<Finding>& rows) {
  using paradox::FieldType;
  using paradox::MakeField;
  using paradox::Value;
  paradox::TableSpec spec;
  spec.level = 7;
  spec.codePage = kResultCodePage;
  spec.fields = {MakeField("Nivel", FieldType::Short),
                 MakeField("Problema", FieldType::Alpha, kProblemWidth),
                 MakeField("Arquivo", FieldType::Alpha, kFileWidth),
                 MakeField("Bloco", FieldType::Long), MakeField("Registro", FieldType::Long)};
  // The writer wants a name ending in ".DB" in capitals or not; "VERIFY.DB" and "Backup.Db"
  // both qualify.
  paradox::TableWriter writer;
  if (DBIResult rc = writer.Create(dbPath, spec, paradox::IfExists::Replace); rc != DBIERR_NONE) {
    return rc;
  }
  for (const Finding& f : rows) {
    // The values must follow the order of spec.fields.
    std::vector<Value> row{Value::Int(static_cast<int>(f.level)),
                           Value::Bytes(FieldText(f.what, kProblemWidth)),
                           Value::Bytes(FieldText(f.file, kFileWidth)), NumberOrNull(f.block),
                           NumberOrNull(f.record)};
    if (DBIResult rc = writer.Append(row); rc != DBIERR_NONE) return rc;
  }
  // Reached only when every row was appended; an earlier failure returns without finishing the
  // table.
  return writer.Finish();
}

}  // namespace engine
