#include "engine/rebuild/tu_rebuild_swap.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/session/names.h"
#include "engine/paradox/file_io.h"
#include "engine/access/table_names.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNewTag = "new_";
constexpr std::string_view kJournalTag = "swap_";
constexpr std::string_view kJournalEnd = "FIM";

RebuildStepHook& Hook() {
  static RebuildStepHook hook;
  return hook;
}

std::string Base(const fs::path& dbPath) { return dbPath.stem().string(); }

// True when `name` is one of the rebuild's files for table `base`, or the temporary file a
// flushed write of one of them leaves when it is stopped (".<name>.tmp-XXXXXX").
bool IsLeftoverOf(std::string_view name, const std::string& base) {
  if (!name.empty() && name[0] == '.') name.remove_prefix(1);
  for (std::string_view tag : {kNewTag, kJournalTag}) {
    const std::string prefix = std::string(kEngineWorkFilePrefix) + std::string(tag) + base + ".";
    if (StartsWithText(name, prefix)) return true;
  }
  return false;
}

DBIResult RemoveFile(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return ec ? DBIERR_WRITEERR : DBIERR_NONE;
}

// Carries out a journal's lines; each step can be done again after a stop, so a journal is
// carried out whole however often it was begun.
DBIResult Apply(const fs::path& dir, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.size() < 2 || line[1] != '\t') return DBIERR_REBUILDFAILED;
    const std::string rest = line.substr(2);
    if (line[0] == 'R') {
      const std::size_t tab = rest.find('\t');
      if (tab == std::string::npos) return DBIERR_REBUILDFAILED;
      const fs::path from = dir / rest.substr(0, tab);
      const fs::path to = dir / rest.substr(tab + 1);
      std::error_code ec;
      if (fs::exists(from, ec)) {
        fs::rename(from, to, ec);
        if (ec) return DBIERR_WRITEERR;
      } else if (!fs::exists(to, ec)) {
        return DBIERR_REBUILDFAILED;  // neither the new file nor its installed copy
      }
      RebuildStep("renamed");
    } else if (line[0] == 'D') {
      if (DBIResult rc = RemoveFile(dir / rest); rc != DBIERR_NONE) return rc;
      RebuildStep("removed");
    } else {
      return DBIERR_REBUILDFAILED;
    }
  }
  return paradox::SyncDirectory(dir);
}

// Reads a journal; false when it is not one written whole.
bool ReadJournal(const fs::path& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  lines.clear();
  std::string line;
  bool ended = false;
  while (std::getline(in, line)) {
    if (line == kJournalEnd) {
      ended = true;
      break;
    }
    lines.push_back(line);
  }
  return ended;
}

}  // namespace

void SetRebuildStepHook(RebuildStepHook hook) { Hook() = std::move(hook); }

void RebuildStep(const char* step) {
  if (Hook()) Hook()(step);
}

fs::path RebuildWorkFile(const fs::path& dbPath, const std::string& ext) {
  return dbPath.parent_path() /
         (std::string(kEngineWorkFilePrefix) + std::string(kNewTag) + Base(dbPath) + "." + ext);
}

fs::path RebuildJournal(const fs::path& dbPath) {
  return dbPath.parent_path() /
         (std::string(kEngineWorkFilePrefix) + std::string(kJournalTag) + Base(dbPath) + ".txt");
}

std::vector<fs::path> FindRebuildLeftovers(const fs::path& dbPath) {
  std::vector<fs::path> found;
  const std::string base = Base(dbPath);
  std::error_code ec;
  fs::path dir = dbPath.parent_path();
  if (dir.empty()) dir = ".";
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsLeftoverOf(it->path().filename().string(), base)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

DBIResult InstallRebuiltTable(const fs::path& dbPath, const SwapPlan& plan) {
  const fs::path dir = dbPath.parent_path();
  std::vector<std::string> lines;
  for (const auto& [from, to] : plan.renames) {
    lines.push_back("R\t" + from.filename().string() + "\t" + to.filename().string());
  }
  for (const fs::path& gone : plan.removals) lines.push_back("D\t" + gone.filename().string());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  text += std::string(kJournalEnd) + "\n";

  paradox::AtomicFile journal;
  if (DBIResult rc = journal.Begin(RebuildJournal(dbPath)); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = journal.Write(text.data(), text.size()); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = journal.Flush(); rc != DBIERR_NONE) return rc;
  RebuildStep("journal-flushed");
  if (DBIResult rc = journal.Commit(); rc != DBIERR_NONE) return rc;
  RebuildStep("journal-written");
  // From here on the new table is the table: a stop is finished by the next rebuild.
  if (DBIResult rc = Apply(dir, lines); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = RemoveFile(RebuildJournal(dbPath)); rc != DBIERR_NONE) return rc;
  RebuildStep("journal-removed");
  return paradox::SyncDirectory(dir);
}

DBIResult RecoverInterruptedRebuild(const fs::path& dbPath) {
  const fs::path dir = dbPath.parent_path();
  std::vector<fs::path> leftovers = FindRebuildLeftovers(dbPath);
  if (leftovers.empty()) return DBIERR_NONE;
  const fs::path journalPath = RebuildJournal(dbPath);
  std::vector<std::string> lines;
  std::error_code ec;
  if (fs::exists(journalPath, ec)) {
    if (!ReadJournal(journalPath, lines)) return DBIERR_REBUILDFAILED;
    if (DBIResult rc = Apply(dir, lines); rc != DBIERR_NONE) return rc;
  }
  // What is left are work files no journal installs, and the journal itself, done with.
  for (const fs::path& left : FindRebuildLeftovers(dbPath)) {
    if (left.filename() == journalPath.filename()) continue;
    if (DBIResult rc = RemoveFile(left); rc != DBIERR_NONE) return rc;
  }
  if (DBIResult rc = RemoveFile(journalPath); rc != DBIERR_NONE) return rc;
  return paradox::SyncDirectory(dir);
}

}  // namespace engine
