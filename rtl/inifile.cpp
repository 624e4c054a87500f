#include "rtl/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <map>
#include <string_view>
#include <utility>

#include "rtl/exceptions.h"

namespace rtl {
namespace {

// One line of the file as it stands: its text and the line end that followed it ("\r\n", "\n",
// or nothing for a last line without one). A line that is not changed is written back from
// these two parts, byte for byte.
struct Line {
  std::string text;
  std::string end;
};

enum class LineKind { kHeader, kEntry, kOther };

// What a line means: a section header with its name, an entry with its key and value, or
// anything else (blank lines, comments, text without "="), which is kept and never read.
struct LineMeaning {
  LineKind kind = LineKind::kOther;
  std::string name;   // the section name or the key, without the blanks around it
  std::string value;  // the entry's value, without the blanks around it
};

enum class ReadResult { kRead, kMissing, kFailed };

const char* const kLineEnd = "\r\n";

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The text without the blanks around it, as a view into it.
std::string_view TrimView(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The bytes of UTF-8 text with its letters folded to small letters: A to Z, and the capital
// letters of the Latin-1 range (U+00C0 to U+00DE but the multiplication sign), which cover
// Portuguese names.
class FoldedBytes {
 public:
  explicit FoldedBytes(std::string_view text) : text_(text) {}
  bool Next(unsigned char& out) {
    if (at_ == text_.size()) return false;
    const auto c = static_cast<unsigned char>(text_[at_++]);
    if (afterC3_) {
      afterC3_ = false;
      out = c >= 0x80 && c <= 0x9E && c != 0x97 ? static_cast<unsigned char>(c + 0x20) : c;
    } else {
      afterC3_ = c == 0xC3;
      out = c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    }
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  bool afterC3_ = false;
};

// Orders names as their folded bytes order, so that lookups match without regard to case and
// make no copies. Names are compared as given: the blanks around them are trimmed before.
struct FoldedLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    FoldedBytes x(a);
    FoldedBytes y(b);
    for (;;) {
      unsigned char cx = 0;
      unsigned char cy = 0;
      const bool hasX = x.Next(cx);
      const bool hasY = y.Next(cy);
      if (!hasX || !hasY) return !hasX && hasY;
      if (cx != cy) return cx < cy;
    }
  }
};

using NameIndex = std::map<std::string, std::size_t, FoldedLess>;

LineMeaning Interpret(const std::string& text) {
  const std::string t = Trim(text);
  LineMeaning m;
  if (t.empty() || t[0] == ';') return m;
  if (t[0] == '[') {
    const auto close = t.find(']');
    if (close != std::string::npos) {
      m.kind = LineKind::kHeader;
      m.name = Trim(t.substr(1, close - 1));
    }
    return m;
  }
  const auto eq = t.find('=');
  if (eq == std::string::npos) return m;
  m.kind = LineKind::kEntry;
  m.name = Trim(t.substr(0, eq));
  m.value = Trim(t.substr(eq + 1));
  return m;
}

std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const auto lf = content.find('\n', pos);
    if (lf == std::string::npos) {
      lines.push_back({content.substr(pos), ""});
      break;
    }
    const bool crlf = lf > pos && content[lf - 1] == '\r';
    const auto textEnd = crlf ? lf - 1 : lf;
    lines.push_back({content.substr(pos, textEnd - pos), crlf ? "\r\n" : "\n"});
    pos = lf + 1;
  }
  return lines;
}

ReadResult ReadWholeFile(const std::string& path, std::string& content) {
  content.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kFailed;
  char buffer[8192];
  ReadResult result = ReadResult::kRead;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      result = ReadResult::kFailed;
      break;
    }
  }
  ::close(fd);
  return result;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Whether the three parts can be written without changing what the file means elsewhere: a
// line break would start a line of its own, "]" would end the section name early, "=" would
// split the key, and a key beginning with "[" or ";" would read as a header or a comment.
bool CanBeWritten(const std::string& section, const std::string& key, const std::string& value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (section.find(']') != std::string::npos) return false;
  if (key.find('=') != std::string::npos) return false;
  const std::string k = Trim(key);
  return k.empty() || (k[0] != '[' && k[0] != ';');
}

bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Creates a new, empty file beside the target, with a name no other writer uses.
int CreateTemporary(const std::filesystem::path& target, std::string& name) {
  static std::atomic<unsigned> counter{0};
  const auto folder = target.parent_path().empty() ? std::filesystem::path(".")
                                                   : target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "." +
                      std::to_string(counter++) + ".tmp"))
               .string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}


// Whether the file's mode keeps this process from changing it: no write permission at all in
// its mode (which even a process that may write anything honours), or none for this process.
bool IsReadOnly(const std::filesystem::path& file, const struct stat& status) {
  if ((status.st_mode & 0222) == 0) return true;
  return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

enum class ReplaceResult { kReplaced, kFailed, kReadOnly };

// Puts content in place of the file at path all at once: it goes to a new file in the same
// folder, with the old file's mode, owner and group (the owner and group where the process may
// set them), reaches the disk, and is renamed over the old one. On any failure the new file is
// removed and the old one is as it was. A path that names a symbolic link is replaced where
// the link points, so the link stays a link. A read-only file is left alone.
ReplaceResult ReplaceFile(const std::string& path, const std::string& content) {
  std::error_code ec;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(target, ec)) {
    const auto resolved = std::filesystem::weakly_canonical(target, ec);
    if (ec) return ReplaceResult::kFailed;
    target = resolved;
  }
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && IsReadOnly(target, old)) return ReplaceResult::kReadOnly;
  std::string temporary;
  const int fd = CreateTemporary(target, temporary);
  if (fd < 0) return ReplaceResult::kFailed;
  bool ok = true;
  if (exists) {
    // Owner and group first, since changing them may clear the mode's set-id bits.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  }
  ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return ReplaceResult::kFailed;
  }
  // The rename itself reaches the disk with the folder; the new content is in place either way.
  const auto folder = target.parent_path().empty() ? std::filesystem::path(".")
                                                   : target.parent_path();
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return ReplaceResult::kReplaced;
}

// The lines of one section: its header line first, then everything up to the next header. The
// lines before the first header make a section without a name or header, whose entries
// belong to no section.
struct Section {
  bool hasHeader = false;
  std::string name;
  std::vector<Line> lines;
  std::vector<LineMeaning> meanings;          // one per line
  NameIndex keys;  // each key: the line of its first occurrence

  void Append(Line line) {
    LineMeaning meaning = Interpret(line.text);
    if (hasHeader && meaning.kind == LineKind::kEntry) keys.emplace(meaning.name, lines.size());
    lines.push_back(std::move(line));
    meanings.push_back(std::move(meaning));
  }
  void Replace(std::size_t at, Line line) {
    meanings[at] = Interpret(line.text);
    lines[at] = std::move(line);
  }
  // Inserts an entry line; only lines after the last entry may follow it.
  void InsertEntry(std::size_t at, Line line) {
    LineMeaning meaning = Interpret(line.text);
    keys.emplace(meaning.name, at);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    meanings.insert(meanings.begin() + static_cast<std::ptrdiff_t>(at), std::move(meaning));
  }
  // The line of the first occurrence of the key, if any.
  std::optional<std::size_t> Find(const std::string& key) const {
    const auto found = keys.find(TrimView(key));
    if (found == keys.end()) return std::nullopt;
    return found->second;
  }
  bool IsFirstOccurrence(std::size_t at) const {
    if (meanings[at].kind != LineKind::kEntry) return false;
    const auto found = keys.find(meanings[at].name);
    return found != keys.end() && found->second == at;
  }
};

}  // namespace

struct TIniFile::Document {
  ReadResult read = ReadResult::kMissing;
  std::vector<Section> sections{Section{}};   // file order, the lines before any header first
  NameIndex byName;  // each name: the first section of that name

  static Document Parse(const std::string& content) {
    Document doc;
    for (Line& line : SplitLines(content)) {
      const LineMeaning meaning = Interpret(line.text);
      if (meaning.kind == LineKind::kHeader) doc.AddSection(meaning.name);
      doc.sections.back().Append(std::move(line));
    }
    return doc;
  }

  void AddSection(const std::string& name) {
    Section section;
    section.hasHeader = true;
    section.name = name;
    byName.emplace(name, sections.size());
    sections.push_back(std::move(section));
  }

  const Section* Find(const std::string& name) const {
    const auto found = byName.find(TrimView(name));
    return found == byName.end() ? nullptr : &sections[found->second];
  }

  // The last line of the file, if it has any.
  Line* LastLine() {
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
      if (!it->lines.empty()) return &it->lines.back();
    }
    return nullptr;
  }

  void Write(const TIniEntry& entry) {
    const std::string sectionName = Trim(entry.section);
    const std::string keyName = Trim(entry.key);
    const auto found = byName.find(sectionName);
    if (found == byName.end()) {
      if (Line* last = LastLine(); last != nullptr && last->end.empty()) last->end = kLineEnd;
      AddSection(sectionName);
      sections.back().Append({"[" + sectionName + "]", kLineEnd});
      sections.back().Append({keyName + "=" + entry.value, kLineEnd});
      return;
    }
    Section& section = sections[found->second];
    if (const auto at = section.Find(keyName)) {
      // The key keeps its spelling in the file; only its value changes.
      section.Replace(*at, {section.meanings[*at].name + "=" + entry.value, kLineEnd});
      return;
    }
    // After the section's last line that is not blank, so that blank lines that part it from
    // the next section stay after it.
    std::size_t after = 0;
    for (std::size_t i = 1; i < section.lines.size(); ++i) {
      if (!Trim(section.lines[i].text).empty()) after = i;
    }
    if (section.lines[after].end.empty()) section.lines[after].end = kLineEnd;
    section.InsertEntry(after + 1, {keyName + "=" + entry.value, kLineEnd});
  }

  std::string Text() const {
    std::size_t size = 0;
    for (const Section& section : sections) {
      for (const Line& line : section.lines) size += line.text.size() + line.end.size();
    }
    std::string out;
    out.reserve(size);
    for (const Section& section : sections) {
      for (const Line& line : section.lines) out.append(line.text).append(line.end);
    }
    return out;
  }
};

EFileAccessDenied::EFileAccessDenied(std::string fileName)
    : Exception("Incapaz de gravar para " + fileName), fileName_(std::move(fileName)) {}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

const std::string& TIniFile::FileName() const { return fileName_; }

const TIniFile::Document& TIniFile::Loaded() const {
  if (!doc_) {
    std::string content;
    const ReadResult read = ReadWholeFile(fileName_, content);
    doc_ = std::make_unique<Document>(read == ReadResult::kRead ? Document::Parse(content)
                                                                 : Document{});
    doc_->read = read;
  }
  return *doc_;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  const Section* found = Loaded().Find(section);
  if (found == nullptr) return def;
  const auto at = found->Find(key);
  return at ? found->meanings[*at].value : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  WriteStrings({{section, key, value}});
}

void TIniFile::WriteStrings(const std::vector<TIniEntry>& entries) {
  if (entries.empty()) return;
  const Exception failure("Incapaz de gravar para " + fileName_);
  for (const TIniEntry& e : entries) {
    if (!CanBeWritten(e.section, e.key, e.value)) throw failure;
  }
  // A file that could not be read is read again: it is never replaced unread.
  if (doc_ && doc_->read == ReadResult::kFailed) doc_.reset();
  if (Loaded().read == ReadResult::kFailed) throw failure;
  Document changed = *doc_;
  for (const TIniEntry& e : entries) changed.Write(e);
  switch (ReplaceFile(fileName_, changed.Text())) {
    case ReplaceResult::kReplaced: break;
    case ReplaceResult::kReadOnly: throw EFileAccessDenied(fileName_);
    case ReplaceResult::kFailed: throw failure;
  }
  changed.read = ReadResult::kRead;
  *doc_ = std::move(changed);
}

void TIniFile::ReadSections(std::vector<std::string>& list) const {
  list.clear();
  const Document& doc = Loaded();
  for (std::size_t i = 1; i < doc.sections.size(); ++i) {
    const auto first = doc.byName.find(doc.sections[i].name);
    if (first->second == i) list.push_back(doc.sections[i].name);
  }
}

void TIniFile::ReadSection(const std::string& section, std::vector<std::string>& keys) const {
  keys.clear();
  const Section* found = Loaded().Find(section);
  if (found == nullptr) return;
  for (std::size_t i = 0; i < found->lines.size(); ++i) {
    if (found->IsFirstOccurrence(i)) keys.push_back(found->meanings[i].name);
  }
}

void TIniFile::ReadSectionValues(const std::string& section,
                                 std::vector<std::string>& lines) const {
  lines.clear();
  const Section* found = Loaded().Find(section);
  if (found == nullptr) return;
  for (std::size_t i = 0; i < found->lines.size(); ++i) {
    const LineMeaning& m = found->meanings[i];
    if (found->IsFirstOccurrence(i) && !m.value.empty()) lines.push_back(m.name + "=" + m.value);
  }
}

bool TIniFile::SectionExists(const std::string& section) const {
  return Loaded().Find(section) != nullptr;
}

}  // namespace rtl
