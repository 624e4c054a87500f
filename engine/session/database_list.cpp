// The list of configured databases as a cursor, and the description of one alias.
#include "engine/dbi.h"
#include "engine/session/engine_start.h"
#include "engine/session/engine_state.h"

namespace engine {

DBIResult DbiOpenDatabaseList(hDBICur* phCur) {
  if (phCur == nullptr) return DBIERR_INVALIDPARAM;
  if (DBIResult status = StartEngine(); status != DBIERR_NONE) return status;
  EngineState& state = State();
  DatabaseListCursor cursor;
  for (const AliasConfig& alias : state.config.aliases) {
    DBDesc desc;
    DescribeAlias(alias, desc);
    cursor.records.push_back(desc);
  }
  // Numbers are handed out in turn and skip 0 and any still open, so a closed handle stays
  // unknown until the counter has gone all the way round.
  hDBICur handle = state.lastCursor;
  do {
    ++handle;
  } while (handle == 0 || state.cursors.count(handle) != 0);
  state.lastCursor = handle;
  state.cursors.emplace(handle, std::move(cursor));
  *phCur = handle;
  return DBIERR_NONE;
}

DBIResult DbiGetNextRecord(hDBICur hCur, std::uint32_t eLock, void* pRecBuf, void* precProps) {
  EngineState& state = State();
  const auto it = state.cursors.find(hCur);
  if (it == state.cursors.end()) return DBIERR_INVALIDHNDL;
  // The list is the engine's own snapshot: it cannot be locked and has no record properties.
  if (eLock != dbiNOLOCK || pRecBuf == nullptr || precProps != nullptr) {
    return DBIERR_INVALIDPARAM;
  }
  DatabaseListCursor& cursor = it->second;
  if (cursor.next >= cursor.records.size()) return DBIERR_EOF;
  *static_cast<DBDesc*>(pRecBuf) = cursor.records[cursor.next++];
  return DBIERR_NONE;
}

DBIResult DbiCloseCursor(hDBICur* phCur) {
  if (phCur == nullptr) return DBIERR_INVALIDPARAM;
  if (State().cursors.erase(*phCur) == 0) return DBIERR_INVALIDHNDL;
  *phCur = 0;
  return DBIERR_NONE;
}

DBIResult DbiGetDatabaseDesc(const char* pszName, DBDesc* pdbDesc) {
  if (pszName == nullptr || pdbDesc == nullptr) return DBIERR_INVALIDPARAM;
  if (DBIResult status = StartEngine(); status != DBIERR_NONE) return status;
  const AliasConfig* alias = State().config.FindAlias(pszName);
  if (alias == nullptr) return DBIERR_UNKNOWNDB;
  // The caller builds table locations from szPhyName: a folder that does not fit is refused
  // rather than handed out cut short.
  if (!PathFitsDesc(*alias)) return DBIERR_NAMETOOLONG;
  DescribeAlias(*alias, *pdbDesc);
  return DBIERR_NONE;
}

}  // namespace engine
