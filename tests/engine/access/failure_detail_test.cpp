// The messages of failures that name what failed: the configuration file, the alias and its
// folder, the file the system refused. The status's fixed message comes first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/access/dbtables.h"
#include "engine/dbi.h"
#include "tests/engine/verify_fixture.h"

namespace engine {
namespace {

// The message the action raises, or "no exception".
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDBEngineError& error) {
    return error.what();
  }
  return "no exception";
}

// Runs the action with no file handle left for the process to open.
void WithoutFreeFileHandles(const std::function<void()>& action) {
  const int lowest = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit none = saved;
  none.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  action();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
}

class FailureDetailTest : public testing::EngineTest {};

TEST_F(FailureDetailTest, TheConfigurationThatCannotBeReadIsNamed) {
  std::filesystem::create_directories(cfgPath_);  // a folder where the file should be
  TSession session("Session1");
  EXPECT_EQ(MessageOf([&] { session.SetActive(true); }),
            StatusMessage(DBIERR_CFGREAD) + ": " + cfgPath_);
  // A direct engine call checked by the caller says the same.
  hDBICur cursor = 0;
  EXPECT_EQ(MessageOf([&] { Check(DbiOpenDatabaseList(&cursor)); }),
            StatusMessage(DBIERR_CFGREAD) + ": " + cfgPath_);
}

TEST_F(FailureDetailTest, AnAliasWhoseFolderCannotBeOpenedIsNamedWithItsFolder) {
  const std::string missing = tmp_ / "nao-existe";
  WriteConfig("[Alias SUMIU]\nTYPE=STANDARD\nPATH=" + missing +
              "\n[Alias SEMPATH]\nTYPE=STANDARD\n");
  const std::string fixed = StatusMessage(DBIERR_DIRNOTFOUND) + ": ";
  std::vector<std::string> names;
  EXPECT_EQ(MessageOf([&] { Session().GetTableNames("SUMIU", "*.*", true, false, names); }),
            fixed + "alias SUMIU, pasta " + missing);
  EXPECT_EQ(MessageOf([&] { Session().GetTableNames("SEMPATH", "*.*", true, false, names); }),
            fixed + "alias SEMPATH, sem PATH");
}

TEST_F(FailureDetailTest, TheFileTheSystemRefusedIsNamed) {
  const std::string db = tmp_ / "CLIENTES.DB";
  testing::MakeSampleTable(db);
  WriteConfig("");
  hTUSes session = 0;
  ASSERT_EQ(TUInit(&session), DBIERR_NONE);
  std::string message;
  WithoutFreeFileHandles([&] {
    std::int32_t level = 0;
    message = MessageOf(
        [&] { Check(TUVerifyTable(session, db.c_str(), "PARADOX", "VERIFY.DB", 0, 0, &level)); });
  });
  EXPECT_EQ(message, StatusMessage(DBIERR_OSACCESS) + ": " + db);
  EXPECT_EQ(TUExit(session), DBIERR_NONE);
}

TEST_F(FailureDetailTest, ADetailServesOnlyItsOwnStatusAndOnlyOnce) {
  Failure(DBIERR_OSACCESS, "/dados/A.DB");
  EXPECT_EQ(MessageOf([] { Check(DBIERR_NOSUCHTABLE); }), StatusMessage(DBIERR_NOSUCHTABLE));
  EXPECT_EQ(MessageOf([] { Check(DBIERR_OSACCESS); }), StatusMessage(DBIERR_OSACCESS));
  Failure(DBIERR_OSACCESS, "/dados/B.DB");
  EXPECT_EQ(MessageOf([] { Check(DBIERR_OSACCESS); }),
            StatusMessage(DBIERR_OSACCESS) + ": /dados/B.DB");
  EXPECT_EQ(MessageOf([] { Check(DBIERR_OSACCESS); }), StatusMessage(DBIERR_OSACCESS));
}

}  // namespace
}  // namespace engine
