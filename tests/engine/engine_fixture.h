#pragma once
// A temporary folder holding an engine configuration, with the engine pointed at it and
// restarted for each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/session/engine_start.h"
#include "engine/session/entry_points.h"
#include "tests/engine/paradox/temp_dir.h"

namespace engine::testing {

// The engine tests' temporary folder: paths in it come as strings, as the engine takes them.
class TempFolder : public paradox::testing::TempDir {
 public:
  TempFolder() : TempDir("reindexar-engine-") {}
  std::string operator/(const std::string& name) const { return (path() / name).string(); }
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Each test gets its own folder, a configuration file path inside it (written by the test),
// a private folder inside it, and an engine that has not started yet.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cfgPath_ = tmp_ / "engine.cfg";
    ::setenv("REINDEXAR_ENGINE_CFG", cfgPath_.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (tmp_ / "cache").c_str(), 1);
    ResetEngineForTests();
    RestoreEntryPoints();
  }
  void TearDown() override {
    ResetEngineForTests();
    RestoreEntryPoints();
    ::unsetenv("REINDEXAR_ENGINE_CFG");
    ::unsetenv("XDG_CACHE_HOME");
  }

  void WriteConfig(const std::string& text) { WriteFile(cfgPath_, text); }
  // A configuration with one Standard alias on `folder`.
  void ConfigureAlias(const std::string& name, const std::string& folder) {
    WriteConfig("[Alias " + name + "]\nTYPE=STANDARD\nPATH=" + folder + "\n");
  }

  TempFolder tmp_;
  std::string cfgPath_;
};

}  // namespace engine::testing
