/*
 * Holds the single EngineState and starts the engine on it. StartEngine loads the configuration,
 * makes the private folder and only then publishes both the configuration and the started flag.
 * DescribeAlias turns a configured alias into the record callers receive.
 */
#include "engine/session/engine_state.h"

#include <cstdio>
#include <filesystem>

#include "engine/session/engine_start.h"
#include "engine/session/names.h"

namespace engine {

// Ties the limit applied while loading to the record: 31 bytes plus the terminating zero fill
// szName.
static_assert(sizeof(DBDesc::szName) == kAliasNameMaxBytes + 1);

EngineState& State() {
  static EngineState state;
  return state;
}

DBIResult StartEngine() {
  EngineState& state = State();
  if (state.started) return DBIERR_NONE;
  // Loaded into a local, so a failure leaves the shared state untouched.
  EngineConfig config;
  if (DBIResult status = ReadEngineConfig(EngineConfigPath(), config); status != DBIERR_NONE) {
    return status;
  }
  if (config.privateDir.empty()) return DBIERR_PRIVDIR;
  std::error_code ec;
  std::filesystem::create_directories(config.privateDir, ec);
  // This test decides, not the error from the creation: an existing folder passes, a plain file in
  // its place does not.
  if (!std::filesystem::is_directory(config.privateDir, ec)) return DBIERR_PRIVDIR;
  // Said once, when the engine starts on the file: the lists leave these aliases out.
  for (const std::string& name : config.unusableAliases) {
    std::fprintf(stderr, "reindexar: o alias \"%s\" não pode ser usado: o nome passa de %zu bytes\n",
                 name.c_str(), kAliasNameMaxBytes);
  }
  state.config = std::move(config);
  state.started = true;
  return DBIERR_NONE;
}

bool EngineStarted() { return State().started; }

const EngineConfig& RunningConfig() { return State().config; }

void ResetEngineForTests() { State() = EngineState{}; }

bool PathFitsDesc(const AliasConfig& alias) {
  // Strictly less, leaving room for the zero: 260 bytes fit, 261 do not.
  return alias.Path().size() < sizeof(DBDesc::szPhyName);
}

void DescribeAlias(const AliasConfig& alias, DBDesc& desc) {
  CopyToField(desc.szName, sizeof desc.szName, alias.name);
  CopyToField(desc.szText, sizeof desc.szText, "");
  CopyToField(desc.szPhyName, sizeof desc.szPhyName, PathFitsDesc(alias) ? alias.Path() : "");
  CopyToField(desc.szDbType, sizeof desc.szDbType, alias.type);
}

}  // namespace engine
