/*
 * Renames the files of a dropped index to ".dropped" siblings, and later either renames them back
 * or deletes them. moved_ pairs each file's own path with its aside path in the order they moved.
 * MoveAside fills it and both Restore and Forget empty it, so after either of those nothing is
 * held any more.
 */
#include "engine/access/table_dropped_index.h"

#include <system_error>

#include "engine/access/table_indexes.h"
#include "engine/paradox/file_io.h"

namespace engine {

namespace {

void SyncFolderOf(const std::filesystem::path& file) {
  const std::filesystem::path dir = file.parent_path();
  (void)paradox::SyncDirectory(dir.empty() ? "." : dir);
}

}  // namespace

std::filesystem::path DroppedIndex::AsideName(const std::filesystem::path& file) {
  std::filesystem::path aside = file;
  aside += ".dropped";
  return aside;
}

DBIResult DroppedIndex::MoveAside(const std::string& name,
                                  const std::vector<std::filesystem::path>& files) {
  Forget();
  name_ = name;
  for (const std::filesystem::path& file : files) {
    // An empty path is skipped, so the list may have gaps.
    if (file.empty()) continue;
    const std::filesystem::path aside = AsideName(file);
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) {
      (void)Restore();
      return DBIERR_WRITEERR;
    }
    // Recorded only once the rename has succeeded, so the Restore on failure touches just the
    // files that really moved.
    moved_.emplace_back(file, aside);
  }
  // One sync after the last rename covers the folder of the first file moved.
  if (!moved_.empty()) SyncFolderOf(moved_.front().first);
  return DBIERR_NONE;
}

bool DroppedIndex::Holds(const std::string& name) const {
  return !moved_.empty() && SameName(name_, name);
}

DBIResult DroppedIndex::Restore() {
  DBIResult rc = DBIERR_NONE;
  // The tree goes back first: a crash between the two renames leaves a .Y without its .X,
  // which lists as a broken index, never as a sound one.
  for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
    std::error_code ec;
    std::filesystem::rename(it->second, it->first, ec);
    // A failed rename is remembered but does not stop the loop, so the other files still go back.
    if (ec) rc = DBIERR_WRITEERR;
  }
  if (!moved_.empty()) SyncFolderOf(moved_.front().first);
  moved_.clear();
  name_.clear();
  return rc;
}

void DroppedIndex::Forget() {
  for (const auto& [own, aside] : moved_) {
    std::error_code ec;
    std::filesystem::remove(aside, ec);
  }
  moved_.clear();
  name_.clear();
}

}  // namespace engine
