// Reading the engine's configuration and starting the engine on it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/session/config.h"
#include "engine/session/engine_start.h"
#include "tests/engine/engine_fixture.h"

namespace engine {
namespace {

using testing::EngineTest;
using testing::WriteFile;

using ConfigTest = EngineTest;

// The input mixes CRLF line ends, a comment line and an unrelated section between two aliases,
// none of which may leak into names, values or neighbouring aliases.
TEST_F(ConfigTest, KeepsAliasesAndParametersInFileOrder) {
  WriteConfig(
      "; aliases of the office\r\n"
      "[Engine]\r\n"
      "PRIVATE DIR=/var/tmp/priv\r\n"
      "[Alias ZETA]\r\n"
      "TYPE=STANDARD\r\n"
      "PATH=/data/zeta\r\n"
      "DEFAULT DRIVER=PARADOX\r\n"
      "[Other]\r\n"
      "X=1\r\n"
      "[Alias alfa]\r\n"
      "ENABLE BCD=FALSE\r\n"
      "TYPE=INTRBASE\r\n"
      "SERVER NAME=host:/db.gdb\r\n"
      "[Alias MEIO]\r\n"
      "PATH=/data/meio\r\n");
  EngineConfig config;
  ASSERT_EQ(ReadEngineConfig(cfgPath_, config), DBIERR_NONE);
  EXPECT_EQ(config.privateDir, "/var/tmp/priv");
  // Five sections, three aliases: [Other] makes none, and its X=1 must not end up as a third
  // parameter of ZETA, the alias before it.
  ASSERT_EQ(config.aliases.size(), 3u);

  const AliasConfig& zeta = config.aliases[0];
  EXPECT_EQ(zeta.name, "ZETA");
  EXPECT_EQ(zeta.type, "STANDARD");
  EXPECT_TRUE(zeta.IsStandard());
  ASSERT_EQ(zeta.params.size(), 2u);
  EXPECT_EQ(zeta.params[0].name, "PATH");
  EXPECT_EQ(zeta.params[0].value, "/data/zeta");
  EXPECT_EQ(zeta.params[1].name, "DEFAULT DRIVER");
  EXPECT_EQ(zeta.params[1].value, "PARADOX");
  EXPECT_EQ(zeta.Path(), "/data/zeta");

  const AliasConfig& alfa = config.aliases[1];
  EXPECT_EQ(alfa.name, "alfa");
  EXPECT_EQ(alfa.type, "INTRBASE");
  EXPECT_FALSE(alfa.IsStandard());
  ASSERT_EQ(alfa.params.size(), 2u);  // TYPE is the alias's type, not one of its parameters
  EXPECT_EQ(alfa.params[0].name, "ENABLE BCD");
  EXPECT_EQ(alfa.params[1].name, "SERVER NAME");
  // An alias without a PATH parameter gives an empty path rather than an error.
  EXPECT_EQ(alfa.Path(), "");

  EXPECT_EQ(config.aliases[2].name, "MEIO");
  // A missing TYPE stays empty; it is not taken to mean STANDARD.
  EXPECT_EQ(config.aliases[2].type, "");
  EXPECT_FALSE(config.aliases[2].IsStandard());
}

// Four sections leave two aliases: the second Demo is dropped as a duplicate although its case
// differs, and the one without a name is skipped. The section keyword also matches in any case,
// and spaces around the name are trimmed.
TEST_F(ConfigTest, FindsAliasesWithoutRegardToCaseAndKeepsTheFirstOfTwo) {
  WriteConfig(
      "[Alias Demo]\nTYPE=STANDARD\nPATH=/first\n"
      "[ALIAS  Outro ]\nTYPE=STANDARD\nPATH=/other\n"
      "[Alias DEMO]\nTYPE=STANDARD\nPATH=/second\n"
      "[Alias ]\nTYPE=STANDARD\nPATH=/nameless\n");
  EngineConfig config;
  ASSERT_EQ(ReadEngineConfig(cfgPath_, config), DBIERR_NONE);
  ASSERT_EQ(config.aliases.size(), 2u);
  for (const char* name : {"Demo", "DEMO", "demo", "dEmO"}) {
    const AliasConfig* alias = config.FindAlias(name);
    ASSERT_NE(alias, nullptr) << name;
    EXPECT_EQ(alias->Path(), "/first") << name;
  }
  ASSERT_NE(config.FindAlias("outro"), nullptr);
  EXPECT_EQ(config.FindAlias("outro")->name, "Outro");
  EXPECT_EQ(config.FindAlias("Demo2"), nullptr);
  EXPECT_EQ(config.FindAlias(""), nullptr);
  // Parameter names are looked up without regard to case as well; the file spells it PATH.
  EXPECT_EQ(config.aliases[0].Param("path"), "/first");
}

TEST_F(ConfigTest, MissingFileGivesNoAliasesAndTheDefaultPrivateFolder) {
  EngineConfig config;
  // A leftover entry shows that reading replaces the old contents instead of adding to them, even
  // when there is no file to read.
  config.aliases.push_back({"OLD", "STANDARD", {}});
  ASSERT_EQ(ReadEngineConfig(tmp_ / "nowhere.cfg", config), DBIERR_NONE);
  EXPECT_TRUE(config.aliases.empty());
  EXPECT_EQ(config.privateDir, tmp_ / "cache/reindexar/private");
}

TEST_F(ConfigTest, FileThatCannotBeReadIsAnError) {
  // A folder where the file should be: it exists, and cannot be read as a file. (Tests may run
  // as root, whom file permissions do not stop.)
  std::filesystem::create_directories(cfgPath_);
  EngineConfig config;
  EXPECT_EQ(ReadEngineConfig(cfgPath_, config), DBIERR_CFGREAD);
  EXPECT_TRUE(config.aliases.empty());
  // Starting passes the read error on and leaves the engine stopped, instead of running on an
  // empty configuration.
  EXPECT_EQ(StartEngine(), DBIERR_CFGREAD);
  EXPECT_FALSE(EngineStarted());
}

TEST_F(ConfigTest, ConfigurationPathFollowsTheEnvironment) {
  const char* home = std::getenv("HOME");
  // Copied because later changes to the environment may invalidate the pointer from getenv; after
  // that, home serves only to tell whether HOME was set. The checks below are all EXPECT, so a
  // failure does not skip the restore at the end.
  const std::string savedHome = home ? home : "";
  ::setenv("HOME", (tmp_ / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (tmp_ / "xdg").c_str(), 1);
  // REINDEXAR_ENGINE_CFG wins over the other two variables. Each unsetenv below takes away the
  // strongest remaining source, so the next one in line shows.
  EXPECT_EQ(EngineConfigPath(), cfgPath_);
  ::unsetenv("REINDEXAR_ENGINE_CFG");
  EXPECT_EQ(EngineConfigPath(), tmp_ / "xdg/reindexar/engine.cfg");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(EngineConfigPath(), tmp_ / "home/.config/reindexar/engine.cfg");
  ::unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(DefaultPrivateDir(), tmp_ / "home/.cache/reindexar/private");
  ::unsetenv("HOME");
  // With no variable left to build on, the result is empty, not a path relative to the current
  // folder.
  EXPECT_EQ(EngineConfigPath(), "");
  EXPECT_EQ(DefaultPrivateDir(), "");
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(ConfigTest, StartingMakesThePrivateFolderAndReadsTheAliases) {
  // Several levels are missing, so the start has to create the parents too.
  const std::string priv = tmp_ / "work/a/b/private";
  WriteConfig("[Engine]\nPRIVATE DIR=" + priv + "\n[Alias DEMO]\nTYPE=STANDARD\nPATH=/x\n");
  ASSERT_FALSE(EngineStarted());
  ASSERT_EQ(StartEngine(), DBIERR_NONE);
  EXPECT_TRUE(EngineStarted());
  EXPECT_TRUE(std::filesystem::is_directory(priv));
  EXPECT_EQ(RunningConfig().privateDir, priv);
  ASSERT_EQ(RunningConfig().aliases.size(), 1u);

  // A running engine keeps its configuration until it is restarted.
  WriteConfig("[Alias OTHER]\nTYPE=STANDARD\nPATH=/y\n");
  // Succeeds without reading the file again: the file now names OTHER, yet DEMO stays in force
  // until the reset.
  EXPECT_EQ(StartEngine(), DBIERR_NONE);
  EXPECT_EQ(RunningConfig().aliases[0].name, "DEMO");
  ResetEngineForTests();
  EXPECT_FALSE(EngineStarted());
  ASSERT_EQ(StartEngine(), DBIERR_NONE);
  EXPECT_EQ(RunningConfig().aliases[0].name, "OTHER");
}

TEST_F(ConfigTest, StartingWithoutAConfigurationFileWorks) {
  ASSERT_EQ(StartEngine(), DBIERR_NONE);
  EXPECT_TRUE(RunningConfig().aliases.empty());
  // The folder is made even when its path comes from the default and not from a configuration
  // file.
  EXPECT_TRUE(std::filesystem::is_directory(tmp_ / "cache/reindexar/private"));
}

TEST_F(ConfigTest, PrivateFolderThatCannotBeMadeStopsTheStart) {
  WriteFile(tmp_ / "plain-file", "x");
  // Two obstacles: a file already has the folder's own name, or a file stands where its parent
  // should be. Neither depends on permissions, so both hold for root as well.
  for (const std::string& priv : {tmp_ / "plain-file", tmp_ / "plain-file/private"}) {
    WriteConfig("[Engine]\nPRIVATE DIR=" + priv + "\n");
    // The second round reads its new configuration only because the failed first start left the
    // engine stopped; a running engine would have kept the old one.
    EXPECT_EQ(StartEngine(), DBIERR_PRIVDIR) << priv;
    EXPECT_FALSE(EngineStarted()) << priv;
  }
}

}  // namespace
}  // namespace engine
