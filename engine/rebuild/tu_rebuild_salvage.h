#pragma once
// The records a rebuild can still read from a damaged data file: those along the chain as far
// as it holds, then those of every block the chain did not reach that holds any (on the free
// list or not), in block order, then those wholly inside a last block the file lost part of. What cannot be read is
// reported, with its block, so that nothing goes missing unnamed.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/paradox/block_source.h"
#include "engine/paradox/file_io.h"
#include "engine/session/findings.h"
#include "engine/status.h"

namespace engine {

struct SalvagedRecord {
  const std::uint8_t* data = nullptr;  // recordSize bytes, valid during the visit
  std::uint32_t block = 0;
  unsigned position = 0;  // 1-based within the block
};

// What cannot be read goes to `lost`, as findings on the file `fileName`.
// `visit` returns a status; anything but DBIERR_NONE stops the walk and is returned.
// `progress` is told the blocks done out of all there are to look at.
using SalvageVisitor = std::function<DBIResult(const SalvagedRecord&)>;
using SalvageProgress = std::function<void(std::uint32_t done, std::uint32_t total)>;

DBIResult SalvageRecords(const paradox::ReadOnlyFile& file, const paradox::TableStructure& table,
                         const std::string& fileName, FindingReporter& lost,
                         const SalvageVisitor& visit,
                         const SalvageProgress& progress);

}  // namespace engine
