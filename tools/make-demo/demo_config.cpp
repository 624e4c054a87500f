/*
 * Replaces the demo's engine.cfg as a whole, deleting the old file and then writing the private
 * folder and the aliases key by key through one ini object.
 */
#include "tools/make-demo/demo_config.h"

#include "rtl/exceptions.h"
#include "rtl/inifile.h"

namespace make_demo {

void WriteDemoConfig(const std::filesystem::path& folder, const std::filesystem::path& dataDir,
                     const std::filesystem::path& indexDir) {
  const std::filesystem::path cfg = folder / "engine.cfg";
  std::error_code ec;
  // Removing a file that does not exist leaves ec clear, so a first run passes. Only a failed
  // removal raises, before anything has been written.
  std::filesystem::remove(cfg, ec);
  if (ec) throw rtl::Exception("Incapaz de gravar para " + cfg.string());
  rtl::TIniFile ini(cfg.string());
  ini.WriteString("Engine", "PRIVATE DIR", (folder / "privado").string());
  ini.WriteString("Alias DEMO", "TYPE", "STANDARD");
  ini.WriteString("Alias DEMO", "PATH", dataDir.string());
  ini.WriteString("Alias DEMO", "DEFAULT DRIVER", "PARADOX");
  ini.WriteString("Alias DEMO_INDICES", "TYPE", "STANDARD");
  ini.WriteString("Alias DEMO_INDICES", "PATH", indexDir.string());
  ini.WriteString("Alias FINANCEIRO", "TYPE", "INTRBASE");
  ini.WriteString("Alias FINANCEIRO", "SERVER NAME", "localhost:/var/lib/firebird/financeiro.fdb");
  ini.WriteString("Alias FINANCEIRO", "USER NAME", "SYSDBA");
}

}  // namespace make_demo
