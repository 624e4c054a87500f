#include "engine/rebuild/tu_rebuild_swap.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "engine/access/table_names.h"
#include "engine/paradox/file_io.h"
#include "engine/rebuild/tu_rebuild_backup.h"
#include "engine/rebuild/tu_rebuild_checks.h"
#include "engine/session/names.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNewTag = "new_";
constexpr std::string_view kKeptTag = "old_";
constexpr std::string_view kJournalTag = "swap_";
constexpr std::string_view kUndoTag = "undo_";
constexpr std::string_view kJournalEnd = "FIM";

RebuildStepHook& Hook() {
  static RebuildStepHook hook;
  return hook;
}

std::string Base(const fs::path& dbPath) { return dbPath.stem().string(); }

fs::path FolderOf(const fs::path& dbPath) {
  return dbPath.parent_path().empty() ? fs::path(".") : dbPath.parent_path();
}

fs::path TaggedFile(const fs::path& dbPath, std::string_view tag, const std::string& rest) {
  return FolderOf(dbPath) / (std::string(kEngineWorkFilePrefix) + std::string(tag) + rest);
}

fs::path UndoJournal(const fs::path& dbPath) {
  return TaggedFile(dbPath, kUndoTag, Base(dbPath) + ".txt");
}

// True when `name` is one of the rebuild's files for table `base`, or the temporary file a
// flushed write of one of them leaves when it is stopped (".<name>.tmp-XXXXXX").
bool IsLeftoverOf(std::string_view name, const std::string& base) {
  if (!name.empty() && name[0] == '.') name.remove_prefix(1);
  for (std::string_view tag : {kNewTag, kKeptTag, kJournalTag, kUndoTag}) {
    const std::string prefix = std::string(kEngineWorkFilePrefix) + std::string(tag) + base + ".";
    if (StartsWithText(name, prefix)) return true;
  }
  return false;
}

bool Exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

DBIResult FromErrno(int err) {
  return err == EACCES || err == EPERM || err == EROFS ? DBIERR_OSACCESS : DBIERR_WRITEERR;
}

DBIResult RenameFile(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return FromErrno(errno);
  return DBIERR_NONE;
}

DBIResult RemoveFile(const fs::path& path) {
  if (std::remove(path.c_str()) == 0 || errno == ENOENT) return DBIERR_NONE;
  return FromErrno(errno);
}

// Gives `to` the mode of `from`, and its owner and group as far as this process may.
void CopyAttributes(const fs::path& from, const fs::path& to) {
  struct stat st {};
  if (::stat(from.c_str(), &st) != 0) return;
  if (::chown(to.c_str(), st.st_uid, st.st_gid) != 0) (void)!::chown(to.c_str(), -1, st.st_gid);
  ::chmod(to.c_str(), st.st_mode & 07777);
}

// One step of the journal. A rename puts `from` (a work file) in place of `to`; a removal
// moves `from` aside. The file replaced or moved aside is kept under `kept` until the end;
// a new file with nothing to replace has no `kept`.
struct Step {
  enum class Kind { Rename, Removal } kind = Kind::Rename;
  fs::path from, to, kept;
};

// A name as the journal holds it: the file's name when it is in the table's folder, else the
// whole path (the target of a link).
std::string JournalName(const fs::path& dir, const fs::path& path) {
  if (path.empty()) return {};
  return path.parent_path() == dir ? path.filename().string() : path.string();
}

std::string JournalText(const fs::path& dir, const std::vector<Step>& steps) {
  std::string text;
  for (const Step& s : steps) {
    text += s.kind == Step::Kind::Rename ? "R\t" : "D\t";
    text += JournalName(dir, s.from) + "\t" + JournalName(dir, s.to) + "\t" +
            JournalName(dir, s.kept) + "\n";
  }
  return text + std::string(kJournalEnd) + "\n";
}

// Reads a journal; false when it is not one written whole.
bool ReadJournal(const fs::path& dir, const fs::path& path, std::vector<Step>& steps) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  steps.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (line == kJournalEnd) return true;
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (fields.size() != 4 || fields[0].size() != 1 || fields[1].empty()) return false;
    Step s;
    if (fields[0] == "R") {
      s.kind = Step::Kind::Rename;
      if (fields[2].empty()) return false;
    } else if (fields[0] == "D") {
      s.kind = Step::Kind::Removal;
      if (fields[3].empty()) return false;
    } else {
      return false;
    }
    s.from = dir / fields[1];
    if (!fields[2].empty()) s.to = dir / fields[2];
    if (!fields[3].empty()) s.kept = dir / fields[3];
    steps.push_back(std::move(s));
  }
  return false;
}

// Keeps the file about to be replaced: a second link to it where the file system allows,
// else a flushed copy with its mode, owner and group.
DBIResult KeepOldFile(const fs::path& file, const fs::path& kept) {
  if (::link(file.c_str(), kept.c_str()) == 0) return DBIERR_NONE;
  if (errno == EEXIST) return DBIERR_NONE;  // kept by an earlier start of the same journal
  if (DBIResult rc = CopyFileFlushed(file, kept); rc != DBIERR_NONE) return rc;
  CopyAttributes(file, kept);
  return DBIERR_NONE;
}

// Carries out a step; each can be done again after a stop.
DBIResult Forward(const Step& s) {
  if (s.kind == Step::Kind::Removal) {
    if (!Exists(s.from)) return DBIERR_NONE;
    if (DBIResult rc = RenameFile(s.from, s.kept); rc != DBIERR_NONE) return rc;
    RebuildStep("removed");
    return DBIERR_NONE;
  }
  if (!Exists(s.from)) {
    // Done before a stop, unless neither the new file nor its installed copy is there.
    return Exists(s.to) ? DBIERR_NONE : DBIERR_REBUILDFAILED;
  }
  if (!s.kept.empty() && !Exists(s.kept)) {
    if (DBIResult rc = KeepOldFile(s.to, s.kept); rc != DBIERR_NONE) return rc;
    RebuildStep("kept");
  }
  if (DBIResult rc = RenameFile(s.from, s.to); rc != DBIERR_NONE) return rc;
  RebuildStep("renamed");
  return DBIERR_NONE;
}

// Puts back what a step did; nothing when it was not done. Can be done again after a stop.
DBIResult Undo(const Step& s) {
  if (s.kind == Step::Kind::Removal) {
    if (Exists(s.kept)) return RenameFile(s.kept, s.from);
    return DBIERR_NONE;
  }
  // While the new file is still under its work name, the old one was never replaced.
  if (Exists(s.from)) {
    if (!s.kept.empty()) return RemoveFile(s.kept);
    return DBIERR_NONE;
  }
  if (!s.kept.empty()) {
    if (Exists(s.kept)) return RenameFile(s.kept, s.to);
    return DBIERR_NONE;
  }
  // A new file with nothing to replace goes.
  if (Exists(s.to)) return RemoveFile(s.to);
  return DBIERR_NONE;
}

// Removes the work files, the kept files and the journals of the table's rebuild.
DBIResult RemoveLeftovers(const fs::path& dbPath) {
  const fs::path journal = RebuildJournal(dbPath), undo = UndoJournal(dbPath);
  for (const fs::path& left : FindRebuildLeftovers(dbPath)) {
    if (left.filename() == journal.filename() || left.filename() == undo.filename()) continue;
    if (DBIResult rc = RemoveFile(left); rc != DBIERR_NONE) return rc;
  }
  for (const fs::path& j : {journal, undo}) {
    if (DBIResult rc = RemoveFile(j); rc != DBIERR_NONE) return rc;
  }
  RebuildStep("journal-removed");
  return paradox::SyncDirectory(FolderOf(dbPath));
}

// Undoes every step, the last first, under the undo journal, then removes the remains.
DBIResult UndoAll(const fs::path& dbPath, const std::vector<Step>& steps) {
  if (Exists(RebuildJournal(dbPath))) {
    if (DBIResult rc = RenameFile(RebuildJournal(dbPath), UndoJournal(dbPath)); rc != DBIERR_NONE) {
      return rc;
    }
  }
  RebuildStep("undo-begun");
  // Every step is put back that can be, even past one that cannot; the undo journal stays
  // for the next rebuild while any is left.
  DBIResult first = DBIERR_NONE;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const DBIResult rc = Undo(*it);
    if (first == DBIERR_NONE) first = rc;
    RebuildStep("undone");
  }
  if (first != DBIERR_NONE) return first;
  if (DBIResult rc = paradox::SyncDirectory(FolderOf(dbPath)); rc != DBIERR_NONE) return rc;
  return RemoveLeftovers(dbPath);
}

// Carries out every step; a step that fails is undone with all before it. `failed` is the
// step that failed, when one did.
DBIResult ForwardAll(const fs::path& dbPath, const std::vector<Step>& steps, const Step** failed) {
  for (const Step& s : steps) {
    if (DBIResult rc = Forward(s); rc != DBIERR_NONE) {
      if (failed) *failed = &s;
      UndoAll(dbPath, steps);
      return rc;
    }
  }
  if (DBIResult rc = paradox::SyncDirectory(FolderOf(dbPath)); rc != DBIERR_NONE) return rc;
  return RemoveLeftovers(dbPath);
}

bool JournalCanHold(const fs::path& path) {
  const std::string text = path.string();
  return text.find_first_of("\t\r\n") == std::string::npos;
}

}  // namespace

void SetRebuildStepHook(RebuildStepHook hook) { Hook() = std::move(hook); }

void RebuildStep(const char* step) {
  if (Hook()) Hook()(step);
}

fs::path RebuildWorkFile(const fs::path& dbPath, const std::string& ext) {
  return TaggedFile(dbPath, kNewTag, Base(dbPath) + "." + ext);
}

fs::path RebuildJournal(const fs::path& dbPath) {
  return TaggedFile(dbPath, kJournalTag, Base(dbPath) + ".txt");
}

std::vector<fs::path> FindRebuildLeftovers(const fs::path& dbPath) {
  std::vector<fs::path> found;
  const std::string base = Base(dbPath);
  std::error_code ec;
  for (fs::directory_iterator it(FolderOf(dbPath), ec), end; !ec && it != end; it.increment(ec)) {
    if (IsLeftoverOf(it->path().filename().string(), base)) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

DBIResult InstallRebuiltTable(const fs::path& dbPath, const SwapPlan& plan, FindingReporter& why) {
  const fs::path dir = FolderOf(dbPath);
  fs::path resolvedDb;
  if (DBIResult rc = ResolveTableFile(dbPath, resolvedDb, why); rc != DBIERR_NONE) return rc;

  // The steps, each checked before any is taken.
  std::vector<Step> steps;
  for (const auto& [from, to] : plan.renames) {
    Step s{Step::Kind::Rename, from, {}, {}};
    if (DBIResult rc = ResolveTableFile(to, s.to, why); rc != DBIERR_NONE) return rc;
    if (Exists(s.to)) s.kept = TaggedFile(dbPath, kKeptTag, to.filename().string());
    if (DBIResult rc = CheckReplaceable(s.to, dir, why); rc != DBIERR_NONE) return rc;
    steps.push_back(std::move(s));
  }
  for (const fs::path& gone : plan.removals) {
    if (DBIResult rc = CheckReplaceable(gone, dir, why); rc != DBIERR_NONE) return rc;
    steps.push_back(Step{Step::Kind::Removal, gone, {},
                         TaggedFile(dbPath, kKeptTag, gone.filename().string())});
  }
  for (const Step& s : steps) {
    for (const fs::path* p : {&s.from, &s.to, &s.kept}) {
      if (JournalCanHold(*p)) continue;
      why.Report(Finding{FindingLevel::Manual,
                         "o nome do arquivo tem tabulação ou quebra de linha: a tabela não foi "
                         "reorganizada",
                         p->filename().string(), -1, -1});
      return DBIERR_INVALIDPARAM;
    }
  }
  // Each new file takes the mode, owner and group of the one it replaces (of the data file
  // where it replaces none).
  for (const Step& s : steps) {
    if (s.kind == Step::Kind::Rename) CopyAttributes(s.kept.empty() ? resolvedDb : s.to, s.from);
  }

  const std::string text = JournalText(dir, steps);
  paradox::AtomicFile journal;
  if (DBIResult rc = journal.Begin(RebuildJournal(dbPath)); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = journal.Write(text.data(), text.size()); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = journal.Flush(); rc != DBIERR_NONE) return rc;
  RebuildStep("journal-flushed");
  if (DBIResult rc = journal.Commit(); rc != DBIERR_NONE) return rc;
  RebuildStep("journal-written");
  // From here on the new table is the table: a stop is finished by the next rebuild.
  const Step* failed = nullptr;
  const DBIResult rc = ForwardAll(dbPath, steps, &failed);
  if (failed != nullptr) {
    const fs::path& named = failed->kind == Step::Kind::Rename ? failed->to : failed->from;
    why.Report(Finding{FindingLevel::Manual,
                       "o arquivo " + named.filename().string() + " não pôde ser substituído (" +
                           StatusMessage(rc) + "): a tabela ficou como estava",
                       named.filename().string(), -1, -1});
  }
  return rc;
}

DBIResult RecoverInterruptedRebuild(const fs::path& dbPath) {
  if (FindRebuildLeftovers(dbPath).empty()) return DBIERR_NONE;
  const fs::path dir = FolderOf(dbPath);
  std::vector<Step> steps;
  if (Exists(UndoJournal(dbPath))) {
    if (!ReadJournal(dir, UndoJournal(dbPath), steps)) return DBIERR_REBUILDFAILED;
    return UndoAll(dbPath, steps);
  }
  if (Exists(RebuildJournal(dbPath))) {
    if (!ReadJournal(dir, RebuildJournal(dbPath), steps)) return DBIERR_REBUILDFAILED;
    return ForwardAll(dbPath, steps, nullptr);
  }
  // Work files no journal installs.
  return RemoveLeftovers(dbPath);
}

}  // namespace engine
