// Table-utility sessions: 16-bit handles the engine hands out, and the calls that need one.
#include "engine/dbi.h"
#include "engine/session/engine_start.h"
#include "engine/session/engine_state.h"
#include "engine/session/tu_session.h"

namespace engine {

bool TUSessionOpen(hTUSes hTUSession) { return State().tuSessions.count(hTUSession) != 0; }

DBIResult TUInit(hTUSes* phTUSession) {
  if (phTUSession == nullptr) return DBIERR_INVALIDPARAM;
  // The session writes its result tables into the private folder: the engine must run.
  if (DBIResult status = StartEngine(); status != DBIERR_NONE) return status;
  EngineState& state = State();
  constexpr std::size_t kHandles = 0xFFFF;  // every 16-bit number but 0
  if (state.tuSessions.size() >= kHandles) return DBIERR_TOOMANYSESSIONS;
  // Handed out in turn, skipping 0 and any still open: a closed handle stays unknown until the
  // counter has gone all the way round.
  hTUSes handle = state.lastTuSession;
  do {
    ++handle;
  } while (handle == 0 || state.tuSessions.count(handle) != 0);
  state.lastTuSession = handle;
  state.tuSessions.insert(handle);
  *phTUSession = handle;
  return DBIERR_NONE;
}

DBIResult TUExit(hTUSes hTUSession) {
  if (State().tuSessions.erase(hTUSession) == 0) return DBIERR_INVALIDHNDL;
  return DBIERR_NONE;
}

}  // namespace engine
