#pragma once
// Progress reports of the table-utility work, through the callback registered for
// cbGENPROGRESS with DbiRegisterCallBack.
#include <cstdint>

namespace engine {

// Phases the table-utility work reports.
enum ProgressPhase : std::uint8_t {
  kPhaseHeader = 0,   // the table's header
  kPhaseIndexes = 1,  // its indexes
  kPhaseData = 2,     // its data blocks
  kPhaseRebuild = 8,  // writing the rebuilt table
};

// Writes a progress record (PercentDone at offset 0, Phase at offset 263, every other byte 0)
// into the buffer registered for cbGENPROGRESS and calls the callback with its client data.
// Returns the callback's result, or cbrUSEDEF when no callback is registered (then nothing is
// written).
std::uint32_t ReportProgress(std::uint8_t phase, std::uint16_t percentDone);

}  // namespace engine
