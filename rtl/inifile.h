#pragma once
// An INI file read and written by section and key, as the settings file, the engine's
// configuration and the index-definition file use it.
//
// An object reads its file once, at its first read or write, into sections and keys kept
// sorted for lookup; later reads through the same object see what it read and what it wrote
// since, and a new object sees the file as it is then. Nothing is held open between calls.
// Section names and keys are matched without regard to case (ASCII and the accented Latin
// letters of UTF-8) and with the blanks around them ignored; a key that occurs twice in a
// section is read as its first occurrence, and of two sections with the same name the first is
// the one used. Lines that are neither a section header nor an entry of the form key=value are
// kept but never read. The reader takes lines ended by CR LF or LF; every line the writer makes
// ends in CR LF, and every line it does not change is written back byte for byte. A write
// replaces the whole file at once, so a failed write leaves the file as it was; the file keeps
// its mode (and its owner and group where the process may set them), a file reached through a
// symbolic link is replaced where the link points, and a file whose mode makes it read-only
// is never replaced.
#include <memory>
#include <string>
#include <vector>

#include "rtl/exceptions.h"

namespace rtl {

// A write refused because the file's mode makes it read-only for this process; FileName() is
// the file that was kept. The message is the ordinary write failure's.
class EFileAccessDenied : public Exception {
 public:
  explicit EFileAccessDenied(std::string fileName);
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// One entry to write: its section, key and value.
struct TIniEntry {
  std::string section;
  std::string key;
  std::string value;
};

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);  // names the file, reads nothing
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;
  const std::string& FileName() const;

  // The value, or def when the file, the section or the key is missing.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;

  // Creates the file, the section or the key, or replaces the key's value in place: a new
  // section goes at the end of the file, a new key at the end of its section. Raises
  // rtl::Exception("Incapaz de gravar para <path>") when the write fails (EFileAccessDenied
  // when the file is read-only), and likewise, writing nothing, when the section, key or
  // value would change the file's structure: a line break in any of them, "]" in the section
  // name, "=" in the key, or a key beginning with "[" or ";".
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Writes the entries in order, each as WriteString would, and replaces the file once: with
  // every entry written, or, when one of them is refused or the write fails, with none and the
  // file as it was. An empty list writes nothing and creates no file.
  void WriteStrings(const std::vector<TIniEntry>& entries);

  // Empties list, then adds the name of every section, in file order; a missing or unreadable
  // file gives an empty list.
  void ReadSections(std::vector<std::string>& list) const;
  // Empties keys, then adds the section's keys in file order, each once, as first written.
  void ReadSection(const std::string& section, std::vector<std::string>& keys) const;
  // Empties lines, then adds "key=value" for each key of the section, in file order, with the
  // value of its first occurrence; a key whose value is empty is left out.
  void ReadSectionValues(const std::string& section, std::vector<std::string>& lines) const;
  bool SectionExists(const std::string& section) const;

 private:
  struct Document;
  // The file as this object read it, read at the first call that needs it.
  const Document& Loaded() const;

  std::string fileName_;
  mutable std::unique_ptr<Document> doc_;
};

}  // namespace rtl
