// Building and destroying the main window: the alias list, the table-utility session, and what
// happens when the engine refuses a step.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "engine/dbi.h"
#include "engine/session/entry_points.h"
#include "tests/repair/main_window_fixture.h"

namespace repair::testing {
namespace {

using engine::DBDesc;
using engine::DBIResult;

// Records the database list should give, in place of what a configuration file can hold.
std::deque<std::pair<DBIResult, DBDesc>> g_records;
// Counts reads made once the script is used up. A value of 1 means that the reader stopped at the
// first end of list.
int g_readsAfterEnd = 0;

// Copies without adding a terminator: shorter texts end in the zeros of the cleared record, a text
// of the field's full size has no zero at all, and a longer one is cut.
DBDesc Desc(const std::string& name, const std::string& type) {
  DBDesc desc{};
  std::memcpy(desc.szName, name.data(), std::min(name.size(), sizeof desc.szName));
  std::memcpy(desc.szDbType, type.data(), std::min(type.size(), sizeof desc.szDbType));
  return desc;
}

// Stands in for the engine's record reader. Each call uses up one scripted entry, failed ones
// included, and the caller's buffer is written only on success.
DBIResult ScriptedNextRecord(engine::hDBICur, std::uint32_t, void* buffer, void*) {
  if (g_records.empty()) {
    ++g_readsAfterEnd;
    return engine::DBIERR_EOF;
  }
  // This is a copy of the entry, so it stays valid after pop_front.
  auto [status, desc] = g_records.front();
  g_records.pop_front();
  if (status == engine::DBIERR_NONE) std::memcpy(buffer, &desc, sizeof desc);
  return status;
}

int g_inits = 0;
int g_exits = 0;
engine::hTUSes g_lastInit = 0;
engine::hTUSes g_lastExit = 0;

// Calls engine::TUInit directly. Going through Engine().Init would come back here without end, as
// that entry now points to this function.
DBIResult CountedInit(engine::hTUSes* session) {
  ++g_inits;
  const DBIResult status = engine::TUInit(session);
  // Kept so that a test can compare the handle opened with the one closed.
  g_lastInit = *session;
  return status;
}
DBIResult CountedExit(engine::hTUSes session) {
  ++g_exits;
  g_lastExit = session;
  return engine::TUExit(session);
}

class MainWindowCreationTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // These globals outlive a single test, so each test starts by clearing them, and only then
    // installs the counting entry points.
    g_records.clear();
    g_readsAfterEnd = 0;
    g_inits = g_exits = 0;
    g_lastInit = g_lastExit = 0;
    engine::Engine().Init = CountedInit;
    engine::Engine().Exit = CountedExit;
    dados_ = Folder("dados");
    WriteTable(dados_ + "/CLIENTES.DB", 2);
  }
  void ExpectOneErrorBox(DBIResult status) {
    // The size is asserted first because the next lines index the list. A failure here leaves only
    // this helper, and the calling test goes on.
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].kind, platform::TMsgDlgType::mtError);
    EXPECT_EQ(boxes_.Shown()[0].text.toStdString(), engine::EDBEngineError(status).what());
  }
  std::string dados_;
};

TEST_F(MainWindowCreationTest, OnlyAliasesOfTheExactTypeStandardAreListedInTheEnginesOrder) {
  WriteConfig("[Alias ZETA]\nTYPE=STANDARD\nPATH=" + dados_ +
              "\n[Alias minusculo]\nTYPE=standard\nPATH=" + dados_ +
              "\n[Alias SERVIDOR]\nTYPE=INTRBASE\n"
              "[Alias ALFA]\nTYPE=STANDARD\nPATH=" + dados_ + "\n");
  TfrmReindexar& form = MakeForm();
  EXPECT_EQ(Items(form.AliasCombo), (QStringList{"ZETA", "ALFA"}));
  EXPECT_EQ(form.AliasCombo->currentIndex(), -1);

  // Types a configuration file cannot hold: a trailing blank, a longer word, a field full to
  // its last byte; and a name that fills its field without a terminating zero.
  CloseForm();
  const std::string fullName(32, 'N');
  // Of the six records only the full-length name and BOM have exactly the type STANDARD. CHEIO has
  // 8 letters and 24 X's, which fill the 32-byte type field, so comparing only the first 8 bytes
  // would wrongly list it.
  g_records = {{0, Desc("BRANCO", "STANDARD ")},  {0, Desc("LONGO", "STANDARDS")},
               {0, Desc("CHEIO", std::string("STANDARD") + std::string(24, 'X'))},
               {0, Desc(fullName, "STANDARD")}, {0, Desc("curto", "STANDAR")},
               {0, Desc("BOM", "STANDARD")}};
  // Installed after the first window is closed, so that window has read the real configuration and
  // the next reads the script.
  engine::Engine().GetNextRecord = ScriptedNextRecord;
  MakeForm();
  EXPECT_EQ(Items(form_->AliasCombo), (QStringList{QString::fromStdString(fullName), "BOM"}));
  EXPECT_EQ(g_readsAfterEnd, 1);
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(MainWindowCreationTest, WithoutAStandardAliasOnlyTheIndexWindowAndSairAreLeft) {
  WriteConfig("[Alias SERVIDOR]\nTYPE=INTRBASE\n");
  TfrmReindexar& form = MakeForm();
  EXPECT_EQ(form.AliasCombo->count(), 0);
  EXPECT_EQ(form.TableCombo->count(), 0);
  EXPECT_FALSE(form.VerifyBtn->isEnabled());
  EXPECT_FALSE(form.RebuildBtn->isEnabled());
  EXPECT_TRUE(form.BitBtn3->isEnabled());
  EXPECT_TRUE(form.ExitBtn->isEnabled());
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(MainWindowCreationTest, AReadErrorEndsTheAliasListSilently) {
  ConfigureAlias("DADOS", dados_);
  // UM and DOIS are listed, the error is used up as the third read, and TRES is left in the queue,
  // which gives the size of 1 checked below.
  g_records = {{0, Desc("UM", "STANDARD")}, {0, Desc("DOIS", "STANDARD")},
               {engine::DBIERR_READERR, DBDesc{}}, {0, Desc("TRES", "STANDARD")}};
  engine::Engine().GetNextRecord = ScriptedNextRecord;
  TfrmReindexar& form = MakeForm();
  EXPECT_EQ(Items(form.AliasCombo), (QStringList{"UM", "DOIS"}));
  EXPECT_EQ(g_records.size(), 1u);  // nothing read after the error
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(g_inits, 1);  // the table-utility session opens all the same
}

TEST_F(MainWindowCreationTest, TheSessionOpenedAtCreationIsTheOneClosedAtDestruction) {
  ConfigureAlias("DADOS", dados_);
  MakeForm();
  EXPECT_EQ(g_inits, 1);
  EXPECT_EQ(g_exits, 0);
  CloseForm();
  EXPECT_EQ(g_exits, 1);
  // Equal counts alone would not show that the same session was closed; the handles do.
  EXPECT_EQ(g_lastExit, g_lastInit);
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(MainWindowCreationTest, AnEngineThatCannotStartLeavesNoWindow) {
  // A folder where the configuration file should be cannot be read.
  std::filesystem::create_directories(cfgPath_);
  // The inner catch checks the error code and throws again, so that the outer macro still sees the
  // exception.
  EXPECT_THROW(
      {
        try {
          MakeForm();
        } catch (const engine::EDBEngineError& error) {
          EXPECT_EQ(error.ErrorCode(), engine::DBIERR_CFGREAD);
          throw;
        }
      },
      engine::EDBEngineError);
  EXPECT_EQ(form_, nullptr);
  // The engine failed before the table-utility session was tried, so there is none to close.
  EXPECT_EQ(g_inits, 0);
  EXPECT_TRUE(boxes_.Shown().empty());  // the program block shows it, not the window
}

struct CreationFailure {
  const char* what;
  // A plain function pointer is enough, as the lambdas below capture nothing and change only the
  // global entry points.
  void (*arrange)();
  DBIResult status;
  QStringList aliases;  // as far as the list was filled
  int inits;            // TUInit is reached only once the alias list is complete
};

DBIResult FailOpenList(engine::hDBICur*) { return engine::DBIERR_CFGREAD; }
// By the time the cursor is closed the names have been read, so this failure still leaves DADOS in
// the list but stops creation short of TUInit.
DBIResult FailCloseCursor(engine::hDBICur*) { return engine::DBIERR_INVALIDHNDL; }
// Counts the attempt although it fails, which is why this case expects one init and still no exit.
DBIResult FailInit(engine::hTUSes*) {
  ++g_inits;
  return engine::DBIERR_TOOMANYSESSIONS;
}

TEST_F(MainWindowCreationTest, AFailedCreationStepIsShownOnceAndTheWindowStillWorks) {
  const CreationFailure failures[] = {
      {"database list", [] { engine::Engine().OpenDatabaseList = FailOpenList; },
       engine::DBIERR_CFGREAD, {}, 0},
      {"closing its cursor", [] { engine::Engine().CloseCursor = FailCloseCursor; },
       engine::DBIERR_INVALIDHNDL, {"DADOS"}, 0},
      {"table-utility session", [] { engine::Engine().Init = FailInit; },
       engine::DBIERR_TOOMANYSESSIONS, {"DADOS"}, 1},
  };
  for (const CreationFailure& failure : failures) {
    SCOPED_TRACE(failure.what);
    ConfigureAlias("DADOS", dados_);
    // Undoes the previous case's replacement. The order matters: restoring or installing
    // CountedInit after arrange() would wipe out the failure just set up.
    engine::RestoreEntryPoints();
    engine::Engine().Init = CountedInit;
    engine::Engine().Exit = CountedExit;
    g_inits = g_exits = 0;
    failure.arrange();
    // Clears the previous case's box, so that the count of one belongs to this window alone.
    boxes_.Clear();

    TfrmReindexar& form = MakeForm();
    ExpectOneErrorBox(failure.status);
    form.show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Items(form.AliasCombo), failure.aliases);
    EXPECT_TRUE(form.Session1.Active());
    EXPECT_EQ(g_inits, failure.inits);

    // When the database list itself fails there is no alias to pick, so this part is skipped.
    if (!failure.aliases.isEmpty()) {
      // The lists and the location work; without a table-utility session no property shows.
      PickAlias("DADOS");
      PickTable("CLIENTES.DB");
      EXPECT_EQ(form.TableLocEdit->text(), QString::fromStdString(dados_) + "/CLIENTES.DB");
      EXPECT_TRUE(form.VerifyBtn->isEnabled());
      EXPECT_EQ(Values(), Zeros());
      // Picking a table without a session leaves the values at zero and adds no second box.
      EXPECT_EQ(boxes_.Shown().size(), 1u);
    }
    CloseForm();
    // Destruction must not try to close a session that never opened; doing so would be counted
    // here.
    EXPECT_EQ(g_exits, 0);  // there was no session to close
    EXPECT_EQ(boxes_.Shown().size(), 1u);
  }
}

// Closes the real session first and then reports a failure, so only the answer is false and no
// session stays open.
DBIResult FailExit(engine::hTUSes session) {
  ++g_exits;
  engine::TUExit(session);
  return engine::DBIERR_INVALIDHNDL;
}

TEST_F(MainWindowCreationTest, AFailedCloseAtDestructionIsShownAndTheWindowGoesAllTheSame) {
  ConfigureAlias("DADOS", dados_);
  engine::Engine().Exit = FailExit;
  MakeForm();
  // No box may exist yet, so the one found after CloseForm can only come from the failed close.
  ASSERT_TRUE(boxes_.Shown().empty());
  CloseForm();
  EXPECT_EQ(g_exits, 1);
  ExpectOneErrorBox(engine::DBIERR_INVALIDHNDL);
}

}  // namespace
}  // namespace repair::testing
