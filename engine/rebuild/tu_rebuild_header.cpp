/*
 * Patches a few counters from an old header into an already written data file in place, comparing
 * them with the new header first, and flushes before reporting success.
 */
#include "engine/rebuild/tu_rebuild_header.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "engine/paradox/bytes.h"
#include "engine/paradox/header_offsets.h"

namespace engine {

namespace {

bool WriteAt(int fd, const std::uint8_t* data, std::size_t n, off_t at) {
  // A short write counts as a failure and is not retried.
  return ::pwrite(fd, data, n, at) == static_cast<ssize_t>(n);
}

}  // namespace

DBIResult KeepHeaderCounters(const paradox::TableHeader& old, const std::filesystem::path& newDb) {
  const int fd = ::open(newDb.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Failure(DBIERR_OSACCESS, newDb.string());
  bool ok = true;
  std::uint8_t fresh[paradox::hdr::kFixedEnd] = {};
  ok = ::pread(fd, fresh, sizeof fresh, 0) == static_cast<ssize_t>(sizeof fresh);
  if (ok) {
    ok = WriteAt(fd, &old.changeCount2, 1, paradox::hdr::kChangeCount2);
    // Tables before level 5 have no autoincrement field and hold something else there.
    if (old.tableLevel() >= 5) {
      std::uint8_t autoInc[4];
      // The larger counter wins: 120 in the old file and 95 in the new one give 120.
      paradox::StoreU32(autoInc, std::max(old.autoIncrement, paradox::LoadU32(fresh + paradox::hdr::kAutoIncrement)));
      ok = ok && WriteAt(fd, autoInc, sizeof autoInc, paradox::hdr::kAutoIncrement);
    }
  }
  // The extended header, where both files have one: update time and highest field number.
  if (ok && old.hasExtended && fresh[paradox::hdr::kFileVersion] >= 5) {
    // Six adjacent bytes go out in one write: four of update time, then two of field number.
    std::uint8_t extended[6];
    paradox::StoreU32(extended, old.fileUpdateTime);
    // An old table of 7 fields whose stored number is 5 gets 8, one past its field count.
    paradox::StoreU16(extended + 4, std::max<std::uint16_t>(old.hiFieldID,
                                                            static_cast<std::uint16_t>(old.numFields + 1)));
    ok = WriteAt(fd, extended, sizeof extended, paradox::hdr::kFileUpdateTime);
  }
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  return ok ? DBIERR_NONE : DBIERR_WRITEERR;
}

}  // namespace engine
