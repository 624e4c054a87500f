/*
 * Keeps one session alive for the whole process while the folders under it are emptied for each
 * input, so a table path from FreshTable is good only until the next call.
 */
#include "tests/fuzz/fuzz_engine.h"

#include <cstdlib>
#include <fstream>

namespace fuzz {

namespace {

std::filesystem::path PrivateFolder() { return WorkFolder() / "priv"; }
std::filesystem::path TableFolder() { return WorkFolder() / "tables"; }

void Empty(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
}

}  // namespace

engine::hTUSes Session() {
  static const engine::hTUSes session = [] {
    const auto cfg = WorkFolder() / "engine.cfg";
    // The temporary stream closes at the end of this statement, so the configuration is complete
    // on disk before TUInit runs.
    std::ofstream(cfg) << "[Engine]\nPRIVATE DIR=" << PrivateFolder().string() << "\n";
    setenv("REINDEXAR_ENGINE_CFG", cfg.c_str(), 1);
    Empty(PrivateFolder());
    engine::hTUSes s = 0;
    if (engine::TUInit(&s) != engine::DBIERR_NONE) std::abort();
    return s;
  }();
  return session;
}

std::filesystem::path FreshTable(const TableFiles& files) {
  Empty(PrivateFolder());
  Empty(TableFolder());
  return WriteTableFiles(TableFolder(), files);
}

}  // namespace fuzz
