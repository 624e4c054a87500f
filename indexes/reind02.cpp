#include "indexes/reind02.h"

#include "engine/access/dbtables.h"
#include "engine/access/table.h"
#include "engine/paradox/companions.h"
#include "platform/message_dlg.h"
#include "platform/native_names.h"
#include "rtl/exceptions.h"
#include "rtl/inifile.h"

namespace {

constexpr const char* kPrimaryKeyName = "PrimaryKey";
constexpr const char* kIndexFileName = "_index.ini";

// The option words of the index-definition file, in the order they are written.
struct OptionWord {
  const char* word;
  TIndexOption option;
};
constexpr OptionWord kOptionWords[] = {
    {"ixPrimary", TIndexOption::ixPrimary},
    {"ixUnique", TIndexOption::ixUnique},
    {"ixCaseInsensitive", TIndexOption::ixCaseInsensitive},
    {"ixDescending", TIndexOption::ixDescending},
    {"ixExpression", TIndexOption::ixExpression},
};

// Position (from 1) of the first occurrence of `c` in the line, 0 when it does not occur.
std::size_t Pos(const std::string& line, char c) {
  std::size_t at = line.find(c);
  return at == std::string::npos ? 0 : at + 1;
}

// The `count` characters from position `start` (from 1): a start before 1 counts as 1, a
// count below 1 gives nothing, a count past the end stops there.
std::string Copy(const std::string& s, long start, long count) {
  if (start < 1) start = 1;
  // A position past the end must be caught here, because substr throws for a start beyond the
  // string's size.
  if (count < 1 || static_cast<std::size_t>(start) > s.size()) return {};
  return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

// The part between the first `open` and the first `close` of the line.
std::string Between(const std::string& line, char open, char close) {
  // For "Nome=(A;B) [ixUnique]" the brackets are at 6 and 10, so Copy takes 3 characters from 7
  // and gives "A;B". Without a closing bracket q is 0, the count is negative and the result is
  // empty.
  const long p = static_cast<long>(Pos(line, open));
  const long q = static_cast<long>(Pos(line, close));
  return Copy(line, p + 1, q - p - 1);
}

// Looks for each word anywhere in the text, matching case; separators and order do not matter, and
// unknown words are ignored.
TIndexOptions OptionsIn(const std::string& text) {
  TIndexOptions options;
  for (const OptionWord& w : kOptionWords) {
    if (text.find(w.word) != std::string::npos) options.Include(w.option);
  }
  return options;
}

std::string OptionWords(TIndexOptions options) {
  std::string words;
  for (const OptionWord& w : kOptionWords) {
    if (!options.Contains(w.option)) continue;
    if (!words.empty()) words += ',';
    words += w.word;
  }
  return words;
}

bool IsPlainIdentifier(const std::string& name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

// The text with each double quote doubled, as SQL writes one inside a quoted name.
std::string DoubleQuotes(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

// An index or field name as the script writes it: bare when it is a plain identifier.
std::string SqlName(const std::string& name) {
  return IsPlainIdentifier(name) ? name : "\"" + DoubleQuotes(name) + "\"";
}

// The key fields "A;B;C" with each name written as SqlName writes it, still separated by ";"
// (a field name never holds one).
std::string SqlFields(const std::string& fields) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = fields.find(';', start);
    out += SqlName(fields.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    out += ';';
    start = end + 1;
  }
  return out;
}

void ShowReadFailure(const std::string& tableName) {
  platform::MessageDlg(
      platform::ShownText("Não foi possível ler índices da tabela " + tableName),
      platform::TMsgDlgType::mtInformation, platform::mbOK);
}

}  // namespace

TIndices::~TIndices() { Clear(); }

int TIndices::Add(const std::string& name, const std::string& fields,
                  const std::string& expression, TIndexOptions options) {
  auto record = std::make_unique<RIndices>();
  record->Name = name.empty() ? kPrimaryKeyName : name;
  // An empty name passes through as empty, so both spellings of the primary key end with the same
  // pair of names.
  record->IndexName = name == kPrimaryKeyName ? "" : name;
  record->Expression = expression;
  record->Fields = fields;
  record->Options = options;
  items_.push_back(std::move(record));
  return Count() - 1;
}

void TIndices::Clear() {
  // The standard leaves open the order in which vector::clear destroys its elements, so the
  // records are released one by one before it.
  for (auto& record : items_) record.reset();  // first to last
  items_.clear();
}

// Each record has its own heap allocation, so a pointer given here outlives later calls of Add,
// but not Clear, Load or the list itself.
PRIndices TIndices::GetItem(int position) const {
  if (position < 0) {
    throw rtl::Exception("Lista de índices fora de faixa (" + std::to_string(position) + ")");
  }
  if (position >= Count()) return nullptr;
  return items_[static_cast<std::size_t>(position)].get();
}

void TIndices::Load(const std::string& aliasName, const std::string& tableName) {
  Clear();
  if (ReadFromIndexFile(aliasName, tableName)) return;
  bool read = false;
  // ReadFromTable builds and names its table outside its own try block; what those steps raise is
  // caught here and ends in the same message.
  try {
    read = ReadFromTable(aliasName, tableName);
  } catch (const rtl::Exception&) {
    read = false;
  }
  if (!read) ShowReadFailure(tableName);
}

bool TIndices::ReadFromTable(const std::string& aliasName, const std::string& tableName) {
  bool result = false;
  engine::TTable table;
  table.SetDatabaseName(aliasName);
  table.SetTableName(tableName);
  try {
    table.IndexDefs().Update();
    for (int i = 0; i < table.IndexDefs().Count(); ++i) {
      const engine::TIndexDef& def = table.IndexDefs()[i];
      Add(def.Name, def.Fields, def.Expression, def.Options);
    }
    result = true;
  } catch (const rtl::Exception&) {
    // The caller learns of the failure from the result alone.
  }
  return result;
}

bool TIndices::ReadFromIndexFile(const std::string& aliasName, const std::string& tableName) {
  bool result = false;
  try {
    // Only a file in an alias folder is read: an alias without one has no such file.
    const std::string folder = GetAliasPath(aliasName);
    if (folder.empty()) return false;
    // A folder copied from another system may spell the file in other letter cases.
    const auto file = engine::paradox::FindCompanion(folder + kIndexFileName, "ini");
    if (!file) return false;
    rtl::TIniFile ini(file->string());
    if (!ini.SectionExists(tableName)) return false;
    result = true;
    std::vector<std::string> lines;
    ini.ReadSectionValues(tableName, lines);
    for (const std::string& line : lines) {
      const TIndexOptions options = OptionsIn(Between(line, '[', ']'));
      const std::string key = Between(line, '(', ')');
      const std::string name = Copy(line, 1, static_cast<long>(Pos(line, '=')) - 1);
      Add(name, key, key, options);
    }
  } catch (const rtl::Exception&) {
    // Absorbed: the definitions appended so far stay.
  }
  return result;
}

std::string GetAliasPath(const std::string& aliasName) {
  std::string result;
  std::vector<std::string> params;
  engine::Session().GetAliasParams(aliasName, params);
  for (const std::string& line : params) {
    // Position 5 skips "PATH=", so "PATH=/dados" gives "/dados" and, after the separator is added,
    // "/dados/". If several lines start with PATH, the last one counts.
    if (line.compare(0, 4, "PATH") == 0) result = line.size() > 5 ? line.substr(5) : "";
  }
  if (!result.empty() && result.back() != '\\' && result.back() != '/') result += '/';
  return result;
}

int CountIndexes(const std::string& aliasName) {
  std::vector<std::string> tables;
  engine::Session().GetTableNames(aliasName, "*", true, false, tables);
  TIndices indices;
  int total = 0;
  for (const std::string& table : tables) {
    // Load may show its message box for a table that cannot be read; the loop then goes on,
    // counting what was appended before the failure.
    indices.Load(aliasName, table);
    total += indices.Count();
    indices.Clear();
  }
  return total;
}

void SaveIndexFile(const std::string& aliasName, const std::string& fileName) {
  rtl::TIniFile ini(fileName);
  TIndices indices;
  std::vector<std::string> tables;
  engine::Session().GetTableNames(aliasName, "*", true, false, tables);
  // Every entry is gathered first and the file replaced once, with the bytes that writing the
  // entries one by one would give: a save of many tables costs one write, and a failure
  // leaves the file as it was.
  std::vector<rtl::TIniEntry> entries;
  for (const std::string& table : tables) {
    indices.Clear();
    indices.ReadFromTable(aliasName, table);
    for (int i = 0; i < indices.Count(); ++i) {
      PRIndices index = indices.GetItem(i);
      entries.push_back(
          {table, index->Name, "(" + index->Fields + ") [" + OptionWords(index->Options) + "]"});
    }
  }
  try {
    ini.WriteStrings(entries);
  } catch (const rtl::EFileAccessDenied& denied) {
    // A file its owner made read-only is kept, and the operator is told which.
    throw engine::EDBEngineError(engine::DBIERR_OSACCESS, denied.FileName());
  }
}

std::string ReplaceChar(char from, char to, const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == from) c = to;
  }
  return out;
}

void MakeCreateIndexSQL(engine::TTable& table, std::vector<std::string>& lines) {
  table.IndexDefs().Update();
  for (int i = 0; i < table.IndexDefs().Count(); ++i) {
    const engine::TIndexDef& def = table.IndexDefs()[i];
    if (def.Options.Contains(TIndexOption::ixPrimary)) continue;
    const std::string fields = def.Fields.empty() ? "" : ReplaceChar(';', ',', SqlFields(def.Fields));
    lines.push_back("CREATE INDEX " + SqlName(def.Name) + " ON \"" +
                    DoubleQuotes(table.TableName()) + "\" (" + fields + ");");
  }
}
