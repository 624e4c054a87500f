#pragma once
// The data-access layer over the engine: sessions, the engine's exceptions and Check.
#include <string>
#include <vector>

#include "engine/status.h"
#include "rtl/exceptions.h"

namespace engine {

// A failure of the data-access layer.
class EDatabaseError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// A failure the engine reported with a status; the message is the status's own.
class EDBEngineError : public EDatabaseError {
 public:
  explicit EDBEngineError(DBIResult status);
  // The status's message followed by ": " and a detail that names what it is about (a sort
  // order, say).
  EDBEngineError(DBIResult status, const std::string& detail);
  DBIResult ErrorCode() const { return status_; }

 private:
  DBIResult status_;
};

// Raises EDBEngineError for any non-zero status.
void Check(DBIResult status);

// A session over the engine. Activating the first session starts the engine (reads its
// configuration); every session then sees the same aliases.
class TSession {
 public:
  explicit TSession(std::string sessionName = "Default");

  const std::string& SessionName() const { return name_; }
  bool Active() const { return active_; }
  // Starts the engine when it is not running yet; does nothing when already active.
  // Raises EDBEngineError when the engine cannot be started.
  void SetActive(bool active);

  // Empties the list, then adds every configured alias name, in the configuration's order.
  void GetAliasNames(std::vector<std::string>& list);
  // The database type of an alias ("STANDARD" for a folder of tables); raises EDatabaseError
  // "Nome inválido do alias %s" for an alias the engine does not know.
  std::string GetAliasDriverName(const std::string& alias);
  // Empties the list, then adds "name=value" for each parameter of the alias, in file order;
  // raises EDBEngineError for an alias the engine does not know.
  void GetAliasParams(const std::string& alias, std::vector<std::string>& list);
  // Empties the list, then adds the names of the alias's tables that match the pattern
  // (* and ?, without regard to case), with "." and the extension when extensions is true,
  // in a stable order; the engine's own work tables are left out unless systemTables.
  // Raises EDBEngineError when the alias is unknown or its folder cannot be opened.
  void GetTableNames(const std::string& alias, const std::string& pattern, bool extensions,
                     bool systemTables, std::vector<std::string>& list);

 private:
  std::string name_;
  bool active_ = false;
};

// The default session of the program.
TSession& Session();

}  // namespace engine
