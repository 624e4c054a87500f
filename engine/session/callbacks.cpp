// Callbacks registered with the engine, one per callback type.
#include <cstring>

#include "engine/dbi.h"
#include "engine/session/engine_state.h"
#include "engine/progress.h"

namespace engine {

DBIResult DbiRegisterCallBack(hDBICur hCursor, std::uint32_t ecbType, std::uint32_t iClientData,
                              std::uint16_t iCbBufLen, void* pCbBuf, pfDBICallBack pfCb) {
  // Callbacks belong to the session; no cursor takes callbacks of its own.
  if (hCursor != 0) return DBIERR_INVALIDHNDL;
  EngineState& state = State();
  if (pfCb == nullptr) {
    state.callbacks.erase(ecbType);
    return DBIERR_NONE;
  }
  if (iCbBufLen > 0 && pCbBuf == nullptr) return DBIERR_INVALIDPARAM;
  // A progress report writes the whole record, so the buffer must hold it.
  if (ecbType == cbGENPROGRESS && (pCbBuf == nullptr || iCbBufLen < kProgressBufferSize)) {
    return DBIERR_INVALIDPARAM;
  }
  state.callbacks[ecbType] = CallbackRegistration{iClientData, iCbBufLen, pCbBuf, pfCb};
  return DBIERR_NONE;
}

std::uint32_t ReportProgress(std::uint8_t phase, std::uint16_t percentDone) {
  const auto& callbacks = State().callbacks;
  const auto it = callbacks.find(cbGENPROGRESS);
  if (it == callbacks.end()) return cbrUSEDEF;
  // A copy: the callback may unregister itself while it runs.
  const CallbackRegistration registration = it->second;
  auto* record = static_cast<unsigned char*>(registration.buffer);
  std::memset(record, 0, kProgressBufferSize);
  record[kProgressPercentOffset] = static_cast<unsigned char>(percentDone & 0xFF);
  record[kProgressPercentOffset + 1] = static_cast<unsigned char>(percentDone >> 8);
  record[kProgressPhaseOffset] = phase;
  return registration.callback(cbGENPROGRESS, registration.clientData, registration.buffer);
}

}  // namespace engine
