#pragma once
// The engine's configuration: the aliases in file order, each with its type and its parameters
// in file order, and the private folder where the engine writes its result tables.
//
// The file is INI text:
//   [Engine]
//   PRIVATE DIR=/absolute/path
//   [Alias DEMO]
//   TYPE=STANDARD
//   PATH=/absolute/path/dados
// Aliases are the "[Alias NAME]" sections; names, sections and keys match without regard to
// case, and the first of two aliases with the same name is the one kept. An alias whose name
// is longer than the engine's alias names can be (31 bytes) cannot be reached by its name: it
// is kept apart, by name, as not usable.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/status.h"

namespace engine {

// The longest alias name, in bytes, that the engine's records hold.
inline constexpr std::size_t kAliasNameMaxBytes = 31;

// The database type of a folder of tables.
inline constexpr std::string_view kStandardType = "STANDARD";

struct AliasParam {
  std::string name;
  std::string value;
};

struct AliasConfig {
  std::string name;
  std::string type;                 // as written after TYPE=, empty when there is none
  std::vector<AliasParam> params;   // every key but TYPE, in file order

  // The value of a parameter named without regard to case, or empty when there is none.
  std::string Param(std::string_view paramName) const;
  // The alias folder: its PATH parameter.
  std::string Path() const { return Param("PATH"); }
  // True when the engine opens the alias as a folder of tables.
  bool IsStandard() const;
  // The alias and its folder, as a message about the folder names them: "alias NAME, pasta
  // PATH", or "alias NAME, sem PATH" when it has none.
  std::string FolderDetail() const;
};

struct EngineConfig {
  std::vector<AliasConfig> aliases;  // file order; added through AddAlias
  std::vector<std::string> unusableAliases;  // names too long to be reached, file order
  std::string privateDir;

  // Appends the alias and makes FindAlias find it.
  void AddAlias(AliasConfig alias);
  // The alias of that name without regard to case, or nullptr. A lookup in a sorted index,
  // since the start asks it once for every alias of configurations with thousands of them.
  const AliasConfig* FindAlias(std::string_view aliasName) const;

 private:
  std::map<std::string, std::size_t, std::less<>> byFoldedName_;  // the first of each name
};

// Where the configuration file is: $REINDEXAR_ENGINE_CFG, else
// $XDG_CONFIG_HOME/reindexar/engine.cfg, else ~/.config/reindexar/engine.cfg; empty when none
// of these variables is set.
std::string EngineConfigPath();

// The private folder used when the file names none: $XDG_CACHE_HOME/reindexar/private, else
// ~/.cache/reindexar/private; empty when neither variable is set.
std::string DefaultPrivateDir();

// Reads the configuration at path into config (emptied first). A file that does not exist
// gives no aliases and the default private folder; a file that exists but cannot be read
// (a folder in its place, no permission) is DBIERR_CFGREAD, a failure that names the file.
DBIResult ReadEngineConfig(const std::string& path, EngineConfig& config);

}  // namespace engine
