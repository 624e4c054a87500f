#include "engine/session/engine_state.h"

#include <filesystem>

#include "engine/session/engine_start.h"
#include "engine/session/names.h"

namespace engine {

EngineState& State() {
  static EngineState state;
  return state;
}

DBIResult StartEngine() {
  EngineState& state = State();
  if (state.started) return DBIERR_NONE;
  EngineConfig config;
  if (DBIResult status = ReadEngineConfig(EngineConfigPath(), config); status != DBIERR_NONE) {
    return status;
  }
  if (config.privateDir.empty()) return DBIERR_PRIVDIR;
  std::error_code ec;
  std::filesystem::create_directories(config.privateDir, ec);
  if (!std::filesystem::is_directory(config.privateDir, ec)) return DBIERR_PRIVDIR;
  state.config = std::move(config);
  state.started = true;
  return DBIERR_NONE;
}

bool EngineStarted() { return State().started; }

const EngineConfig& RunningConfig() { return State().config; }

void ResetEngineForTests() { State() = EngineState{}; }

bool PathFitsDesc(const AliasConfig& alias) {
  return alias.Path().size() < sizeof(DBDesc::szPhyName);
}

void DescribeAlias(const AliasConfig& alias, DBDesc& desc) {
  CopyToField(desc.szName, sizeof desc.szName, alias.name);
  CopyToField(desc.szText, sizeof desc.szText, "");
  CopyToField(desc.szPhyName, sizeof desc.szPhyName, PathFitsDesc(alias) ? alias.Path() : "");
  CopyToField(desc.szDbType, sizeof desc.szDbType, alias.type);
}

}  // namespace engine
