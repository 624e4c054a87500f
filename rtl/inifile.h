#pragma once
// An INI file read and written by section and key, as the settings file, the engine's
// configuration and the index-definition file use it.
//
// Every call reads the file afresh and holds nothing open between calls. Section names and keys
// are matched without regard to case (ASCII and the accented Latin letters of UTF-8) and with the
// blanks around them ignored; a key that occurs twice in a section is read as its first
// occurrence, and of two sections with the same name the first is the one used. Lines that are
// neither a section header nor an entry of the form key=value are kept but never read. The
// reader takes lines ended by CR LF or LF; every line the writer makes ends in CR LF, and every
// line it does not change is written back byte for byte. A write replaces the whole file at
// once, so a failed write leaves the file as it was.
#include <string>
#include <vector>

namespace rtl {

class TIniFile {
 public:
  explicit TIniFile(std::string fileName);  // names the file, reads nothing
  const std::string& FileName() const;

  // The value, or def when the file, the section or the key is missing.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;

  // Creates the file, the section or the key, or replaces the key's value in place: a new
  // section goes at the end of the file, a new key at the end of its section. Raises
  // rtl::Exception("Incapaz de gravar para <path>") when the write fails, and likewise, writing
  // nothing, when the section, key or value would change the file's structure: a line break in
  // any of them, "]" in the section name, "=" in the key, or a key beginning with "[" or ";".
  void WriteString(const std::string& section, const std::string& key, const std::string& value);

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
  std::string fileName_;
};

}  // namespace rtl
