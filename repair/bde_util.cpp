/*
 * Ties a table-utility session to the lifetime of a heap object and passes the engine's progress
 * reports on to the main window's bars. Create opens the session and Destroy closes it; between
 * them, RegisterCallBack gives the engine this object's buffer and the free function
 * ProgressCallBack, which reads the phase and percentage from the record.
 */
#include "repair/bde_util.h"

#include <cstddef>

#include "engine/access/dbtables.h"
#include "engine/session/entry_points.h"
#include "repair/main.h"

static_assert(offsetof(TBDEUtil, ProgressInfo) < offsetof(TBDEUtil, TableProps) &&
                  offsetof(TBDEUtil, TableProps) < offsetof(TBDEUtil, TUSession),
              "the fields keep their published order");

TBDEUtil* TBDEUtil::Create() {
  auto* util = new TBDEUtil;
  const engine::DBIResult status = tutil32::TUInit(&util->TUSession);
  if (status != engine::DBIERR_NONE) {
    // Released before Check raises, or the object would leak.
    delete util;
    engine::Check(status);
  }
  return util;
}

void TBDEUtil::Destroy() {
  // Kept in a local because the status is checked after the object is gone.
  const engine::DBIResult status = tutil32::TUExit(TUSession);
  delete this;
  engine::Check(status);
}

bool TBDEUtil::GetTableProps(const std::string& location) {
  return tutil32::TUFillCURProps(TUSession, location.c_str(), &TableProps) == engine::DBIERR_NONE;
}

// The engine receives the address of a member, so call UnregisterCallBack before Destroy, which
// does not do so itself.
void TBDEUtil::RegisterCallBack() {
  engine::Check(engine::Engine().RegisterCallBack(0, engine::cbGENPROGRESS, 0,
                                                  engine::kProgressBufferSize, &ProgressInfo,
                                                  ProgressCallBack));
}

void TBDEUtil::UnregisterCallBack() {
  // The same registration with a null function ends the reports.
  engine::Check(engine::Engine().RegisterCallBack(0, engine::cbGENPROGRESS, 0,
                                                  engine::kProgressBufferSize, &ProgressInfo,
                                                  nullptr));
}

namespace {

// The bar that shows a phase, or nullptr for a phase without one.
platform::TProgressBar* BarOfPhase(TfrmReindexar& form, std::uint8_t phase) {
  switch (phase) {
    case 0: return form.PBHeader;
    case 1: return form.PBIndexes;
    case 2: return form.PBData;
    case 8: return form.PBRebuild;
    default: return nullptr;
  }
}

}  // namespace

std::uint32_t ProgressCallBack(std::uint32_t ecbType, std::uint32_t /*iClientData*/,
                               void* pCbInfo) {
  // Reports may come while no main window exists; they are passed over.
  if (ecbType != engine::cbGENPROGRESS || pCbInfo == nullptr || frmReindexar == nullptr) {
    return engine::cbrUSEDEF;
  }
  // The record is little-endian whatever the machine.
  const auto* record = static_cast<const std::uint8_t*>(pCbInfo);
  const std::uint8_t phase = record[engine::kProgressPhaseOffset];
  // Low byte first: bytes 0x32, 0x00 give 50. Reading bytewise also avoids any alignment demand on
  // the buffer.
  const std::uint16_t percentDone =
      static_cast<std::uint16_t>(record[engine::kProgressPercentOffset] |
                                 (record[engine::kProgressPercentOffset + 1] << 8));
  // Phases without a bar move nothing, and the engine gets the same answer.
  if (platform::TProgressBar* bar = BarOfPhase(*frmReindexar, phase)) {
    bar->SetPosition(percentDone);
  }
  return engine::cbrUSEDEF;
}
