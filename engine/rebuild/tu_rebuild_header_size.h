#pragma once
// Where the blocks of a table to rebuild begin. The header's word for its own size is one
// word among many: when the first block is not where that word says, but the file shows one
// place where it is (past the header's content, with a whole number of blocks after it), the
// salvage reads the blocks from there and says so, rather than read every record askew.
#include <string>

#include "engine/paradox/block_source.h"
#include "engine/paradox/file_io.h"
#include "engine/session/findings.h"
#include "engine/status.h"

namespace engine {

// Sets `table`'s header size (and its whole and partial blocks) to what the file shows, with a
// finding for `notes` when it changes. A file that shows no such place is left as it is: what
// the salvage then cannot carry over, the rebuild names.
DBIResult SettleHeaderSize(const paradox::ReadOnlyFile& file, const std::string& fileName,
                           paradox::TableStructure& table, FindingReporter& notes);

}  // namespace engine
