#include "engine/paradox/sorted_runs.h"

#include <algorithm>
#include <cstring>
#include <queue>

namespace engine::paradox {

namespace {

constexpr std::size_t kReadBytes = 256 * 1024;  // read back from each run at a time

// The records of one run, one at a time, read a chunk of segments at a time.
class RunReader {
 public:
  RunReader(const AtomicFile* file, const RunLayout& layout, unsigned recordSize,
            const std::vector<const std::uint8_t*>* held)
      : file_(file), layout_(layout), recordSize_(recordSize), held_(held) {
    const std::uint64_t segmentBytes = layout.stride;
    segmentsPerRead_ = static_cast<unsigned>(
        std::max<std::uint64_t>(1, segmentBytes == 0 ? 1 : kReadBytes / segmentBytes));
  }
  const std::uint8_t* current() const { return current_; }

  // Moves to the next record; false at the end of the run.
  DBIResult Advance(bool& more) {
    more = next_ < (held_ ? held_->size() : layout_.count);
    if (!more) return DBIERR_NONE;
    const std::size_t i = next_++;
    if (held_) {
      current_ = (*held_)[i];
      return DBIERR_NONE;
    }
    const std::size_t segment = i / layout_.perSegment;
    if (segment < first_ || segment >= first_ + loaded_) {
      const std::size_t segments = (layout_.count + layout_.perSegment - 1) / layout_.perSegment;
      loaded_ = std::min<std::size_t>(segmentsPerRead_, segments - segment);
      first_ = segment;
      const std::uint64_t bytes = (loaded_ - 1) * layout_.stride + layout_.skip +
                                  std::uint64_t(layout_.perSegment) * recordSize_;
      buffer_.resize(static_cast<std::size_t>(bytes));
      // The last segment may hold fewer records: read only what the run has.
      const std::size_t lastRecords = std::min<std::size_t>(
          layout_.perSegment, layout_.count - (first_ + loaded_ - 1) * layout_.perSegment);
      const std::uint64_t want = (loaded_ - 1) * layout_.stride + layout_.skip +
                                 std::uint64_t(lastRecords) * recordSize_;
      if (DBIResult rc = file_->ReadAt(layout_.base + first_ * layout_.stride, buffer_.data(),
                                       static_cast<std::size_t>(want));
          rc != DBIERR_NONE) {
        return rc;
      }
    }
    const std::size_t inSegment = i % layout_.perSegment;
    current_ = buffer_.data() + (segment - first_) * layout_.stride + layout_.skip +
               inSegment * recordSize_;
    return DBIERR_NONE;
  }

 private:
  const AtomicFile* file_;
  RunLayout layout_;
  unsigned recordSize_;
  const std::vector<const std::uint8_t*>* held_;
  unsigned segmentsPerRead_ = 1;
  std::vector<std::uint8_t> buffer_;
  std::size_t first_ = 0, loaded_ = 0, next_ = 0;
  const std::uint8_t* current_ = nullptr;
};

}  // namespace

DBIResult SortedRuns::Spill(const std::vector<const std::uint8_t*>& records) {
  Run run;
  run.file = std::make_unique<AtomicFile>();
  std::filesystem::path target = beside_;
  target += ".run" + std::to_string(runs_.size());
  if (DBIResult rc = run.file->Begin(target); rc != DBIERR_NONE) return rc;
  std::vector<std::uint8_t> buffer;
  buffer.reserve(kReadBytes);
  for (const std::uint8_t* r : records) {
    buffer.insert(buffer.end(), r, r + recordSize_);
    if (buffer.size() >= kReadBytes) {
      if (DBIResult rc = run.file->Write(buffer.data(), buffer.size()); rc != DBIERR_NONE) return rc;
      buffer.clear();
    }
  }
  if (DBIResult rc = run.file->Write(buffer.data(), buffer.size()); rc != DBIERR_NONE) return rc;
  run.count = records.size();
  runs_.push_back(std::move(run));
  return DBIERR_NONE;
}

DBIResult SortedRuns::Merge(const AtomicFile* earliestFile, const RunLayout& earliest,
                            const std::vector<const std::uint8_t*>& latest,
                            const std::function<DBIResult(const std::uint8_t*)>& visit) const {
  std::vector<RunReader> readers;
  if (earliestFile && earliest.count > 0) {
    readers.emplace_back(earliestFile, earliest, recordSize_, nullptr);
  }
  for (const Run& run : runs_) {
    RunLayout layout;
    layout.perSegment = static_cast<unsigned>(std::max<std::size_t>(1, kReadBytes / recordSize_));
    layout.stride = std::uint64_t(layout.perSegment) * recordSize_;
    layout.count = run.count;
    readers.emplace_back(run.file.get(), layout, recordSize_, nullptr);
  }
  readers.emplace_back(nullptr, RunLayout{}, recordSize_, &latest);

  // The reader whose record comes first: the lowest key, and among equal keys the earliest run.
  auto after = [&](std::size_t a, std::size_t b) {
    const int c = std::memcmp(readers[a].current(), readers[b].current(), keyWidth_);
    return c != 0 ? c > 0 : a > b;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(after)> heap(after);
  for (std::size_t i = 0; i < readers.size(); ++i) {
    bool more = false;
    if (DBIResult rc = readers[i].Advance(more); rc != DBIERR_NONE) return rc;
    if (more) heap.push(i);
  }
  while (!heap.empty()) {
    const std::size_t i = heap.top();
    heap.pop();
    if (DBIResult rc = visit(readers[i].current()); rc != DBIERR_NONE) return rc;
    bool more = false;
    if (DBIResult rc = readers[i].Advance(more); rc != DBIERR_NONE) return rc;
    if (more) heap.push(i);
  }
  return DBIERR_NONE;
}

}  // namespace engine::paradox
