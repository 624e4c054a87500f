#pragma once
// What the verifier finds and the rebuild cannot carry over, as one stream of findings: each
// says what is wrong, where (file, block, record) and what it means for the table's error
// level. The same list feeds the result table, the error level and the rebuild's error table.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/status.h"

namespace engine {

// What a finding means for the verification's outcome; the outcome is the highest of them.
enum class FindingLevel : int {
  Note = 0,         // worth saying, nothing to repair (a check that could not apply)
  Repairable = 1,   // damage that a rebuild repairs
  Incomplete = 2,   // a part of the verification could not be done
  Manual = 3,       // damage that an automatic rebuild cannot repair
  Interrupted = 4,  // a rebuild of the table was started and did not finish
};

struct Finding {
  FindingLevel level = FindingLevel::Note;
  std::string what;          // UTF-8
  std::string file;          // the file's name, without its folder
  std::int64_t block = -1;   // 1-based block number, -1 when the finding has none
  std::int64_t record = -1;  // 1-based position in the block, -1 when none
};

class FindingReporter {
 public:
  virtual ~FindingReporter() = default;
  virtual void Report(const Finding& finding) = 0;
};

// Keeps the findings in the order reported. Findings of one kind (same text) beyond
// kRowsPerKind are counted and summed up in one closing row, so a table damaged in every
// record gives a result table of bounded size.
class FindingList : public FindingReporter {
 public:
  static constexpr std::size_t kRowsPerKind = 200;

  void Report(const Finding& finding) override;
  // The highest level reported, 0 when there is none.
  int level() const { return level_; }
  bool empty() const { return rows_.empty(); }
  // Whether a finding of this level or higher was reported.
  bool has(FindingLevel level) const { return level_ >= static_cast<int>(level); }
  // The rows to write: those kept, then one row per kind that had more.
  std::vector<Finding> rows() const;

 private:
  std::vector<Finding> rows_;
  std::map<std::string, std::size_t> perKind_;  // reported, by text
  std::map<std::string, Finding> firstDropped_;
  int level_ = 0;
};

// Where a result table named by the caller goes: the engine's private folder. The name must be
// a plain file name (no folder, not "." or ".."), else DBIERR_INVALIDPARAM; a name without an
// extension gets ".DB". DBIERR_PRIVDIR when the engine has no private folder.
DBIResult ResultTablePath(const char* name, std::filesystem::path& out);

// Writes the findings as a Paradox table at dbPath, replacing a table of that name: fields
// "Nivel" (the level the row stands for), "Problema", "Arquivo", "Bloco", "Registro".
DBIResult WriteFindingTable(const std::filesystem::path& dbPath, const std::vector<Finding>& rows);

}  // namespace engine
