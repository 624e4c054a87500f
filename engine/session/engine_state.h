#pragma once
// The engine's state within the process: the running configuration and the handles it has
// handed out. Everything runs on one thread, so the state is a single object without locks.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/session/config.h"
#include "engine/records.h"

namespace engine {

// An open list of the configured databases: one DBDesc per alias, taken when it was opened.
struct DatabaseListCursor {
  std::vector<DBDesc> records;
  std::size_t next = 0;
};

// A callback registered for one callback type.
struct CallbackRegistration {
  std::uint32_t clientData = 0;
  std::uint16_t bufferLength = 0;
  void* buffer = nullptr;
  pfDBICallBack callback = nullptr;
};

struct EngineState {
  bool started = false;
  EngineConfig config;

  std::map<hDBICur, DatabaseListCursor> cursors;
  hDBICur lastCursor = 0;

  std::set<hTUSes> tuSessions;
  hTUSes lastTuSession = 0;

  std::map<std::uint32_t, CallbackRegistration> callbacks;  // by callback type
};

EngineState& State();

// Fills a DBDesc for an alias. A folder longer than the record's field is left out (empty)
// rather than cut, since a shortened path would name another folder.
void DescribeAlias(const AliasConfig& alias, DBDesc& desc);

// True when the alias folder fits the DBDesc field with its terminating zero.
bool PathFitsDesc(const AliasConfig& alias);

}  // namespace engine
