/*
 * Turns engine status codes into exceptions and answers alias and table queries from the running
 * configuration. Each query empties the caller's list, if it has one, activates the session, then
 * looks the alias up, so a failed start or lookup leaves that list empty.
 */
#include "engine/access/dbtables.h"

#include "engine/session/engine_start.h"
#include "engine/access/table_names.h"

namespace engine {

namespace {

// Starts the engine when needed and gives its configuration; raises when it cannot start.
const EngineConfig& Running() {
  Check(StartEngine());
  return RunningConfig();
}

// The reference points into the running configuration, not to a copy.
const AliasConfig& KnownAlias(const std::string& alias) {
  const AliasConfig* found = Running().FindAlias(alias);
  if (found == nullptr) throw EDBEngineError(DBIERR_UNKNOWNDB);
  return *found;
}

}  // namespace

EDBEngineError::EDBEngineError(DBIResult status)
    : EDatabaseError(StatusMessage(status)), status_(status) {}

EDBEngineError::EDBEngineError(DBIResult status, const std::string& detail)
    : EDatabaseError(StatusMessage(status) + ": " + detail), status_(status) {}

void Check(DBIResult status) {
  if (status == DBIERR_NONE) return;
  // The detail is fetched by status before throwing; without one, the message is the status's text
  // alone.
  const std::string detail = TakeFailureDetail(status);
  if (detail.empty()) throw EDBEngineError(status);
  throw EDBEngineError(status, detail);
}

TSession::TSession(std::string sessionName) : name_(std::move(sessionName)) {}

// Every operation below activates the session first, as a session opens on demand.
void TSession::SetActive(bool active) {
  if (active == active_) return;
  // Starting comes before the flag is set, so a failed start leaves the session inactive.
  // Deactivating only clears the flag and does not stop the engine.
  if (active) Running();
  active_ = active;
}

void TSession::GetAliasNames(std::vector<std::string>& list) {
  list.clear();
  SetActive(true);
  for (const AliasConfig& alias : Running().aliases) list.push_back(alias.name);
}

std::string TSession::GetAliasDriverName(const std::string& alias) {
  SetActive(true);
  const AliasConfig* found = Running().FindAlias(alias);
  // Raised as a plain EDatabaseError, so unlike KnownAlias's failure it carries no status code.
  if (found == nullptr) throw EDatabaseError("Nome inválido do alias " + alias);
  return found->type;
}

void TSession::GetAliasParams(const std::string& alias, std::vector<std::string>& list) {
  list.clear();
  SetActive(true);
  for (const AliasParam& param : KnownAlias(alias).params) {
    list.push_back(param.name + "=" + param.value);
  }
}

void TSession::GetTableNames(const std::string& alias, const std::string& pattern,
                             bool extensions, bool systemTables, std::vector<std::string>& list) {
  list.clear();
  SetActive(true);
  const AliasConfig& found = KnownAlias(alias);
  // Only a folder of tables has tables this engine can open.
  if (!found.IsStandard()) throw EDBEngineError(DBIERR_NOTSUPPORTED);
  const std::string folder = found.Path();
  if (folder.empty()) throw EDBEngineError(DBIERR_DIRNOTFOUND, found.FolderDetail());
  // Check is bypassed here so that the error carries the alias's folder detail.
  if (DBIResult status = ListTables(folder, pattern, extensions, systemTables, list);
      status != DBIERR_NONE) {
    throw EDBEngineError(status, found.FolderDetail());
  }
}

TSession& Session() {
  // Built on the first call and shared by all later callers.
  static TSession session;
  return session;
}

}  // namespace engine
