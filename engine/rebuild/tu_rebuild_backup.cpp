#include "engine/rebuild/tu_rebuild_backup.h"

#include <algorithm>
#include <vector>

#include "engine/session/names.h"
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

DBIResult BackupTable(const fs::path& dbPath, const fs::path& backupDbPath) {
  const fs::path dir = backupDbPath.parent_path();
  const std::string base = backupDbPath.stem().string();
  for (const fs::path& old : FamilyOf(dir, base)) {
    std::error_code ec;
    fs::remove(old, ec);
    if (ec) return DBIERR_WRITEERR;
  }
  // The companions first and the .DB last: a backup whose .DB is there is whole.
  std::vector<fs::path> files = TableFiles(dbPath);
  if (!files.empty()) std::rotate(files.begin(), files.begin() + 1, files.end());
  for (const fs::path& file : files) {
    const fs::path target = file.filename() == dbPath.filename()
                                ? backupDbPath
                                : dir / (base + file.extension().string());
    if (DBIResult rc = CopyFileFlushed(file, target); rc != DBIERR_NONE) return rc;
    RebuildStep("backup-file");
  }
  return paradox::SyncDirectory(dir);
}

}  // namespace engine
