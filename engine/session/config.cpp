/*
 * Turns the INI text into an EngineConfig, with environment variables giving the file's location
 * and the default private folder. ReadEngineConfig empties its output, sets the default folder and
 * then walks the sections in file order: the engine section may replace the folder, and an alias
 * section goes through ReadAlias into AddAlias. AddAlias keeps the vector and the folded-name
 * index in step; FindAlias reads that index, during loading to drop repeated names and later to
 * answer lookups.
 */
#include "engine/session/config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/session/names.h"
#include "rtl/inifile.h"

namespace engine {

namespace {

constexpr std::string_view kEngineSection = "Engine";
constexpr std::string_view kAliasSectionPrefix = "Alias ";
constexpr std::string_view kPrivateDirKey = "PRIVATE DIR";
constexpr std::string_view kTypeKey = "TYPE";

// An unset variable and one set to nothing both come back empty, so callers fall through to their
// next choice either way.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// True when path names a regular file that this process can open for reading.
bool Readable(const std::string& path) {
  std::error_code ec;
  // Tested before opening, because on some platforms a folder opens as a stream without an error.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  return in.good();
}

// `section` is the header exactly as the file has it, since the lookups go by it; `name` is the
// trimmed alias name. TYPE is diverted to its own field and so never shows up among the
// parameters.
AliasConfig ReadAlias(const rtl::TIniFile& ini, const std::string& section, std::string name) {
  AliasConfig alias;
  alias.name = std::move(name);
  std::vector<std::string> keys;
  ini.ReadSection(section, keys);
  for (const std::string& key : keys) {
    std::string value = ini.ReadString(section, key, "");
    if (SameText(key, kTypeKey)) {
      alias.type = std::move(value);
    } else {
      alias.params.push_back({key, std::move(value)});
    }
  }
  return alias;
}

}  // namespace

std::string AliasConfig::Param(std::string_view paramName) const {
  // The first match wins, and a parameter with an empty value looks the same as a missing one.
  for (const AliasParam& p : params) {
    if (SameText(p.name, paramName)) return p.value;
  }
  return {};
}

bool AliasConfig::IsStandard() const { return SameText(type, kStandardType); }

std::string AliasConfig::FolderDetail() const {
  const std::string folder = Path();
  return "alias " + name + (folder.empty() ? ", sem PATH" : ", pasta " + folder);
}

void EngineConfig::AddAlias(AliasConfig alias) {
  // Indexed before the push, so size() is the position the alias is about to take: the third alias
  // gets 2. emplace leaves an existing key alone, which keeps a repeated name pointing at its
  // first alias.
  byFoldedName_.emplace(FoldCase(alias.name), aliases.size());
  aliases.push_back(std::move(alias));
}

const AliasConfig* EngineConfig::FindAlias(std::string_view aliasName) const {
  const auto found = byFoldedName_.find(FoldCase(aliasName));
  // The pointer leads into the vector, so a later AddAlias may invalidate it.
  return found == byFoldedName_.end() ? nullptr : &aliases[found->second];
}

std::string EngineConfigPath() {
  if (std::string path = Environment("REINDEXAR_ENGINE_CFG"); !path.empty()) return path;
  if (std::string dir = Environment("XDG_CONFIG_HOME"); !dir.empty()) {
    return dir + "/reindexar/engine.cfg";
  }
  if (std::string home = Environment("HOME"); !home.empty()) {
    return home + "/.config/reindexar/engine.cfg";
  }
  return {};
}

std::string DefaultPrivateDir() {
  if (std::string dir = Environment("XDG_CACHE_HOME"); !dir.empty()) {
    return dir + "/reindexar/private";
  }
  if (std::string home = Environment("HOME"); !home.empty()) {
    return home + "/.cache/reindexar/private";
  }
  return {};
}

DBIResult ReadEngineConfig(const std::string& path, EngineConfig& config) {
  config = EngineConfig{};
  // Set before the early returns, so a missing file still yields a usable folder.
  config.privateDir = DefaultPrivateDir();
  if (path.empty()) return DBIERR_NONE;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Other outcomes, such as a denied permission, go on to Readable and end as a read failure
  // instead of passing for an absent file.
  if (status.type() == std::filesystem::file_type::not_found) return DBIERR_NONE;
  if (!Readable(path)) return Failure(DBIERR_CFGREAD, path);

  const rtl::TIniFile ini(path);
  std::vector<std::string> sections;
  ini.ReadSections(sections);
  for (const std::string& section : sections) {
    if (SameText(Trimmed(section), kEngineSection)) {
      std::string dir = ini.ReadString(section, std::string(kPrivateDirKey), "");
      if (!dir.empty()) config.privateDir = std::move(dir);
      continue;
    }
    if (!StartsWithText(section, kAliasSectionPrefix)) continue;
    std::string name = Trimmed(std::string_view(section).substr(kAliasSectionPrefix.size()));
    if (name.empty() || config.FindAlias(name) != nullptr) continue;
    // Counted in bytes, not letters: 31 is accepted, 32 is set apart.
    if (name.size() > kAliasNameMaxBytes) {
      config.unusableAliases.push_back(std::move(name));
      continue;
    }
    config.AddAlias(ReadAlias(ini, section, std::move(name)));
  }
  return DBIERR_NONE;
}

}  // namespace engine
