#include "engine/rebuild/tu_rebuild_backup.h"

#include <algorithm>
#include <vector>

#include "engine/session/names.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/file_io.h"
#include "engine/access/table_names.h"
#include "engine/rebuild/tu_rebuild_swap.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FamilyOf(const fs::path& dir, const std::string& base) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::path& p = it->path();
    if (!it->is_regular_file(ec)) continue;
    const std::string name = p.filename().string();
    if (IsEngineWorkFile(name) || !SameText(p.stem().string(), base)) continue;
    found.push_back(p);
  }
  std::sort(found.begin(), found.end());
  return found;
}


// The files a rebuild always puts new ones in place of, or removes: the .DB and the index
// files. A backup may share their contents by a hard link, as the old files are never written
// again once the backup is made. The other companions stay in use under the table's name and
// are copied: the .VAL and the like, and the .MB, which the new table's records point into.
std::vector<fs::path> ReplacedFiles(const fs::path& dbPath) {
  std::vector<fs::path> replaced = paradox::ListIndexAndBlobFiles(dbPath);
  if (auto mb = paradox::FindCompanion(dbPath, "MB")) {
    replaced.erase(std::remove(replaced.begin(), replaced.end(), *mb), replaced.end());
  }
  replaced.push_back(dbPath);
  return replaced;
}

}  // namespace

DBIResult CopyFileFlushed(const fs::path& from, const fs::path& to) {
  paradox::ReadOnlyFile in;
  if (DBIResult rc = in.Open(from, DBIERR_NOSUCHFILE); rc != DBIERR_NONE) return rc;
  paradox::AtomicFile out;
  if (DBIResult rc = out.Begin(to); rc != DBIERR_NONE) return rc;
  std::vector<std::uint8_t> buffer(1 << 20);
  for (std::uint64_t at = 0; at < in.size();) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), in.size() - at));
    if (DBIResult rc = in.ReadAt(at, buffer.data(), n); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = out.Write(buffer.data(), n); rc != DBIERR_NONE) return rc;
    at += n;
  }
  if (DBIResult rc = out.Flush(); rc != DBIERR_NONE) return rc;
  return out.Commit();
}

std::vector<fs::path> TableFiles(const fs::path& dbPath) {
  std::vector<fs::path> files = FamilyOf(dbPath.parent_path(), dbPath.stem().string());
  // The .DB itself first.
  std::stable_partition(files.begin(), files.end(),
                        [&](const fs::path& p) { return p.filename() == dbPath.filename(); });
  return files;
}

DBIResult BackupTable(const fs::path& dbPath, const fs::path& backupDbPath,
                      std::vector<fs::path>* linked) {
  if (linked) linked->clear();
  const fs::path dir = backupDbPath.parent_path();
  const std::string base = backupDbPath.stem().string();
  for (const fs::path& old : FamilyOf(dir, base)) {
    std::error_code ec;
    fs::remove(old, ec);
    if (ec) return DBIERR_WRITEERR;
  }
  const std::vector<fs::path> replaced = ReplacedFiles(dbPath);
  // The companions first and the .DB last: a backup whose .DB is there is whole.
  std::vector<fs::path> files = TableFiles(dbPath);
  if (!files.empty()) std::rotate(files.begin(), files.begin() + 1, files.end());
  for (const fs::path& file : files) {
    const fs::path target = file.filename() == dbPath.filename()
                                ? backupDbPath
                                : dir / (base + file.extension().string());
    // A hard link where the rebuild replaces the file and the backup's folder is on the same
    // file system; a copy otherwise.
    std::error_code ec;
    const bool link = std::find(replaced.begin(), replaced.end(), file) != replaced.end();
    // A link is made to the file a symbolic link leads to, never to the symbolic link, which
    // would show the new table once its target is replaced.
    if (link) fs::create_hard_link(fs::canonical(file, ec), target, ec);
    if (link && !ec) {
      if (linked) linked->push_back(target);
    } else if (DBIResult rc = CopyFileFlushed(file, target); rc != DBIERR_NONE) {
      return rc;
    }
    RebuildStep("backup-file");
  }
  return paradox::SyncDirectory(dir);
}

DBIResult DetachBackup(const std::vector<fs::path>& linked) {
  bool copied = false;
  for (const fs::path& file : linked) {
    // A file still linked to another name is still the table's: copied to a file of its own
    // under the same name, the link goes and the contents stay.
    std::error_code ec;
    if (fs::hard_link_count(file, ec) < 2 || ec) continue;
    if (DBIResult rc = CopyFileFlushed(file, file); rc != DBIERR_NONE) return rc;
    copied = true;
  }
  if (!copied) return DBIERR_NONE;
  return paradox::SyncDirectory(linked.front().parent_path());
}

}  // namespace engine
