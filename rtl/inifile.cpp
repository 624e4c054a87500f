#include "rtl/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_set>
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

struct Document {
  std::vector<Line> lines;
  std::vector<LineMeaning> meanings;  // one per line
};

enum class ReadResult { kRead, kMissing, kFailed };

const char* const kLineEnd = "\r\n";

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Folds the letters of UTF-8 text to small letters: A to Z, and the capital letters of the
// Latin-1 range (U+00C0 to U+00DE but the multiplication sign), which cover Portuguese names.
std::string Fold(const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + ('a' - 'A'));
    } else if (c == 0xC3 && i + 1 < out.size()) {
      const auto next = static_cast<unsigned char>(out[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return out;
}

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

std::string JoinLines(const std::vector<Line>& lines) {
  std::string out;
  for (const auto& line : lines) out += line.text + line.end;
  return out;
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

Document Parse(std::string content) {
  Document doc;
  doc.lines = SplitLines(content);
  doc.meanings.reserve(doc.lines.size());
  for (const auto& line : doc.lines) doc.meanings.push_back(Interpret(line.text));
  return doc;
}

// The document of the file; a missing or unreadable file reads as an empty one.
Document LoadForReading(const std::string& path) {
  std::string content;
  if (ReadWholeFile(path, content) != ReadResult::kRead) return {};
  return Parse(std::move(content));
}

// The lines [first, last) that make up a section: its header, then everything up to the next
// header. The first section of that name is the one meant.
struct SectionRange {
  std::size_t first = 0;
  std::size_t last = 0;
};

std::optional<SectionRange> FindSection(const Document& doc, const std::string& section) {
  const std::string wanted = Fold(Trim(section));
  const auto& m = doc.meanings;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (m[i].kind != LineKind::kHeader || Fold(m[i].name) != wanted) continue;
    std::size_t end = i + 1;
    while (end < m.size() && m[end].kind != LineKind::kHeader) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const Document& doc, const SectionRange& range,
                                   const std::string& key) {
  const std::string wanted = Fold(Trim(key));
  for (std::size_t i = range.first + 1; i < range.last; ++i) {
    const auto& m = doc.meanings[i];
    if (m.kind == LineKind::kEntry && Fold(m.name) == wanted) return i;
  }
  return std::nullopt;
}

// The entries of a section, each key once, with its first occurrence.
std::vector<const LineMeaning*> DistinctEntries(const Document& doc, const SectionRange& range) {
  std::vector<const LineMeaning*> entries;
  std::unordered_set<std::string> seen;
  for (std::size_t i = range.first + 1; i < range.last; ++i) {
    const auto& m = doc.meanings[i];
    if (m.kind == LineKind::kEntry && seen.insert(Fold(m.name)).second) entries.push_back(&m);
  }
  return entries;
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

// Puts content in place of the file at path all at once: it goes to a new file in the same
// folder, reaches the disk, and is renamed over the old one. On any failure the new file is
// removed and the old one is as it was. A path that names a link writes through to the file it
// points at, so the link stays a link.
bool ReplaceFile(const std::string& path, const std::string& content) {
  std::error_code ec;
  std::filesystem::path target = path;
  if (std::filesystem::is_symlink(target, ec)) {
    const auto resolved = std::filesystem::canonical(target, ec);
    if (!ec) target = resolved;
  }
  std::string temporary;
  const int fd = CreateTemporary(target, temporary);
  if (fd < 0) return false;
  bool ok = true;
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder; the new content is in place either way.
  const auto folder = target.parent_path().empty() ? std::filesystem::path(".")
                                                   : target.parent_path();
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

const std::string& TIniFile::FileName() const { return fileName_; }

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
  const Document doc = LoadForReading(fileName_);
  const auto range = FindSection(doc, section);
  if (!range) return def;
  const auto line = FindKey(doc, *range, key);
  return line ? doc.meanings[*line].value : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  const Exception failure("Incapaz de gravar para " + fileName_);
  if (!CanBeWritten(section, key, value)) throw failure;
  std::string content;
  if (ReadWholeFile(fileName_, content) == ReadResult::kFailed) throw failure;
  Document doc = Parse(std::move(content));
  auto& lines = doc.lines;

  const std::string sectionName = Trim(section);
  const std::string keyName = Trim(key);
  const auto range = FindSection(doc, sectionName);
  if (!range) {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = kLineEnd;
    lines.push_back({"[" + sectionName + "]", kLineEnd});
    lines.push_back({keyName + "=" + value, kLineEnd});
  } else if (const auto at = FindKey(doc, *range, keyName)) {
    // The key keeps its spelling in the file; only its value changes.
    lines[*at] = {doc.meanings[*at].name + "=" + value, kLineEnd};
  } else {
    // After the section's last line that is not blank, so that blank lines that part it from
    // the next section stay after it.
    std::size_t after = range->first;
    for (std::size_t i = range->first + 1; i < range->last; ++i) {
      if (!Trim(lines[i].text).empty()) after = i;
    }
    if (lines[after].end.empty()) lines[after].end = kLineEnd;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after + 1),
                 Line{keyName + "=" + value, kLineEnd});
  }
  if (!ReplaceFile(fileName_, JoinLines(lines))) throw failure;
}

void TIniFile::ReadSections(std::vector<std::string>& list) const {
  list.clear();
  const Document doc = LoadForReading(fileName_);
  std::unordered_set<std::string> seen;
  for (const auto& m : doc.meanings) {
    if (m.kind == LineKind::kHeader && seen.insert(Fold(m.name)).second) list.push_back(m.name);
  }
}

void TIniFile::ReadSection(const std::string& section, std::vector<std::string>& keys) const {
  keys.clear();
  const Document doc = LoadForReading(fileName_);
  const auto range = FindSection(doc, section);
  if (!range) return;
  for (const auto* entry : DistinctEntries(doc, *range)) keys.push_back(entry->name);
}

void TIniFile::ReadSectionValues(const std::string& section,
                                 std::vector<std::string>& lines) const {
  lines.clear();
  const Document doc = LoadForReading(fileName_);
  const auto range = FindSection(doc, section);
  if (!range) return;
  for (const auto* entry : DistinctEntries(doc, *range)) {
    if (!entry->value.empty()) lines.push_back(entry->name + "=" + entry->value);
  }
}

bool TIniFile::SectionExists(const std::string& section) const {
  return FindSection(LoadForReading(fileName_), section).has_value();
}

}  // namespace rtl
