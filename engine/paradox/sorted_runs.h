#pragma once
// Sorting records of a fixed size in bounded memory: runs of records, each sorted by key,
// written to temporary files beside a target, and then merged, the runs read back a chunk
// at a time. Records with equal keys come out in the order of their runs.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "engine/paradox/file_io.h"
#include "engine/status.h"

namespace engine::paradox {

// Where the records of a run lie in a file: `count` records of `recordSize` bytes, in
// segments of `perSegment` records; segment i starts at base + i * stride + skip. A run written
// by SortedRuns is one stretch of records; the blocks of a data file are segments of a block's
// records after its 6-byte head.
struct RunLayout {
  std::uint64_t base = 0;
  std::uint64_t stride = 0;
  unsigned skip = 0;
  unsigned perSegment = 0;
  std::size_t count = 0;
};

class SortedRuns {
 public:
  SortedRuns(std::filesystem::path beside, unsigned recordSize, unsigned keyWidth)
      : beside_(std::move(beside)), recordSize_(recordSize), keyWidth_(keyWidth) {}

  // Writes `records`, already in key order, as a run of its own, under a temporary name that
  // goes when this object does.
  DBIResult Spill(const std::vector<const std::uint8_t*>& records);
  std::size_t runs() const { return runs_.size(); }

  // Merges, in key order: first the records of `earliest` (a run in another file, in key order;
  // may be null), then the spilled runs in the order they were spilled, then `latest` (in key
  // order). `visit` takes each record (valid during the call) and returns a status; anything
  // but DBIERR_NONE stops the merge and is returned.
  DBIResult Merge(const AtomicFile* earliestFile, const RunLayout& earliest,
                  const std::vector<const std::uint8_t*>& latest,
                  const std::function<DBIResult(const std::uint8_t*)>& visit) const;

 private:
  std::filesystem::path beside_;
  unsigned recordSize_;
  unsigned keyWidth_;
  struct Run {
    std::unique_ptr<AtomicFile> file;
    std::size_t count = 0;
  };
  std::vector<Run> runs_;
};

}  // namespace engine::paradox
