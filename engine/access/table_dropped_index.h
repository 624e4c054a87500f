#pragma once
// The secondary index that a table's last drop took away. Its files are moved aside under
// names no table lists, not deleted, so that the add that rebuilds the index can put them
// back when it fails: a drop followed by a failed add leaves the index as it was.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/status.h"

namespace engine {

class DroppedIndex {
 public:
  DroppedIndex() = default;
  ~DroppedIndex() { Forget(); }
  DroppedIndex(const DroppedIndex&) = delete;
  DroppedIndex& operator=(const DroppedIndex&) = delete;

  // Moves the index's files aside, in the order given, after forgetting an earlier drop.
  // On a failure the files already moved go back, and DBIERR_WRITEERR is answered.
  DBIResult MoveAside(const std::string& name, const std::vector<std::filesystem::path>& files);
  // Whether the files of an index of that name (without regard to case) are held aside.
  bool Holds(const std::string& name) const;
  // Puts the files held aside back under their own names, replacing what is there.
  DBIResult Restore();
  // The drop becomes final: the files held aside are removed.
  void Forget();

  // Where a file of a dropped index waits.
  static std::filesystem::path AsideName(const std::filesystem::path& file);

 private:
  std::string name_;
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved_;  // own, aside
};

}  // namespace engine
