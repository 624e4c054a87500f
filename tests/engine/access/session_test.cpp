// The session's alias and table operations, and the engine's exceptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/access/dbtables.h"
#include "engine/access/table_names.h"
#include "tests/engine/engine_fixture.h"

namespace engine {
namespace {

using testing::WriteFile;
using Names = std::vector<std::string>;

// The folder for table files exists before a test body runs, but no alias leads to it until the
// test writes a configuration. session_ starts out inactive.
class SessionTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = tmp_ / "dados";
    std::filesystem::create_directories(folder_);
  }
  // Any bytes make a table file here: listing never reads the files, so damaged tables are
  // listed too.
  void Touch(const std::string& name) { WriteFile(folder_ + "/" + name, "not a real table"); }

  std::string folder_;
  TSession session_{"Session1"};
};

TEST_F(SessionTest, ActivatingStartsTheEngineAndRaisesWhenItCannot) {
  EXPECT_FALSE(session_.Active());
  session_.SetActive(true);
  EXPECT_TRUE(session_.Active());
  EXPECT_TRUE(EngineStarted());
  session_.SetActive(true);  // already active: nothing happens
  EXPECT_TRUE(session_.Active());

  // session_ has already started the engine, so it is reset here for the next activation to meet
  // the folder now standing at cfgPath_.
  ResetEngineForTests();
  std::filesystem::create_directories(cfgPath_);  // a configuration that cannot be read
  TSession other("Other");
  try {
    other.SetActive(true);
    FAIL() << "no exception";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_CFGREAD);
    EXPECT_EQ(std::string(e.what()), StatusMessage(DBIERR_CFGREAD) + ": " + cfgPath_);
  }
  // A failed activation must not leave the session marked active, since SetActive(true) on an
  // active session does nothing and a second try would be lost.
  EXPECT_FALSE(other.Active());
}

TEST_F(SessionTest, AliasNamesComeInFileOrderWithTheirDriverNames) {
  WriteConfig(
      "[Alias Zeta]\nTYPE=STANDARD\nPATH=" + folder_ + "\n"
      "[Alias REMOTO]\nTYPE=INTRBASE\nSERVER NAME=h:/x.gdb\nUSER NAME=SYSDBA\n"
      "[Alias alfa]\nTYPE=Standard\nPATH=/a\n");
  // The stale entry proves that the list is emptied before it is filled; names merely appended
  // would leave it in front.
  Names names = {"stale"};
  Session().GetAliasNames(names);
  EXPECT_EQ(names, (Names{"Zeta", "REMOTO", "alfa"}));
  // The file says Zeta and the call says zeta: aliases are matched without regard to case.
  EXPECT_EQ(Session().GetAliasDriverName("zeta"), "STANDARD");
  EXPECT_EQ(Session().GetAliasDriverName("REMOTO"), "INTRBASE");
  EXPECT_EQ(Session().GetAliasDriverName("ALFA"), "Standard");  // as written

  // The handlers go from the derived class to its base. EDBEngineError is an EDatabaseError too,
  // so the second handler alone would accept either kind and hide the difference tested here.
  try {
    Session().GetAliasDriverName("Nenhum");
    FAIL() << "no exception";
  } catch (const EDBEngineError&) {
    FAIL() << "an unknown alias is a data-access error, not an engine status";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "Nome inválido do alias Nenhum");
  }
}

TEST_F(SessionTest, AliasParamsAreNameValueLinesInFileOrder) {
  WriteConfig(
      "[Alias DEMO]\nPATH=" + folder_ + "\nTYPE=STANDARD\nDEFAULT DRIVER=PARADOX\n"
      "ENABLE BCD=FALSE\n");
  Names params = {"stale"};
  session_.GetAliasParams("demo", params);
  // Three of the section's four entries come back: TYPE is left out, and the others keep their
  // places, PATH first.
  EXPECT_EQ(params, (Names{"PATH=" + folder_, "DEFAULT DRIVER=PARADOX", "ENABLE BCD=FALSE"}));

  // Filled again so that the check after the handler shows the list emptied even when the alias is
  // unknown.
  params = {"stale"};
  try {
    session_.GetAliasParams("OUTRO", params);
    FAIL() << "no exception";
  } catch (const EDBEngineError& e) {
    EXPECT_EQ(e.ErrorCode(), DBIERR_UNKNOWNDB);
    EXPECT_EQ(std::string(e.what()), StatusMessage(DBIERR_UNKNOWNDB));
  }
  EXPECT_TRUE(params.empty());
}

TEST_F(SessionTest, TableNamesMatchThePatternWithOrWithoutExtensions) {
  ConfigureAlias("DEMO", folder_);
  // Five of these names can be listed, those whose last extension is DB in any case. The file
  // called DB has no base name and extension, SEMPONTO has no dot, and pedidos.db.bak ends in bak.
  for (const char* name : {"PEDIDOS.DB", "clientes.db", "Notas.Db", "PRODUTOS.DB", "P1.DB",
                           "PRODUTOS.PX", "PRODUTOS.MB", "PEDIDOS.X02", "LEIAME.TXT", "DB",
                           "SEMPONTO", "pedidos.db.bak", "_index.ini"}) {
    Touch(name);
  }
  struct Case {
    const char* pattern;
    // Whether the returned names keep their extension; it has no part in the matching.
    bool extensions;
    Names expected;
  } cases[] = {
      {"*.*", true, {"clientes.db", "Notas.Db", "P1.DB", "PEDIDOS.DB", "PRODUTOS.DB"}},
      {"*", true, {"clientes.db", "Notas.Db", "P1.DB", "PEDIDOS.DB", "PRODUTOS.DB"}},
      {"", true, {"clientes.db", "Notas.Db", "P1.DB", "PEDIDOS.DB", "PRODUTOS.DB"}},
      {"*", false, {"clientes", "Notas", "P1", "PEDIDOS", "PRODUTOS"}},
      {"*.db", true, {"clientes.db", "Notas.Db", "P1.DB", "PEDIDOS.DB", "PRODUTOS.DB"}},
      {"*.PX", true, {}},
      {"p*", true, {"P1.DB", "PEDIDOS.DB", "PRODUTOS.DB"}},
      {"P?", false, {"P1"}},
      {"P??????", true, {"PEDIDOS.DB"}},  // ? is one character; the pattern has no extension
      {"p*.*", false, {"P1", "PEDIDOS", "PRODUTOS"}},
      {"CLIENTES", true, {"clientes.db"}},
      {"CLIENTES.DB", true, {"clientes.db"}},
      {"CLIENTES.D?", true, {"clientes.db"}},
      {"*S", true, {"clientes.db", "Notas.Db", "PEDIDOS.DB", "PRODUTOS.DB"}},
      {"*s.db", true, {"clientes.db", "Notas.Db", "PEDIDOS.DB", "PRODUTOS.DB"}},
      {"X*", true, {}},
  };
  for (const Case& c : cases) {
    Names names = {"stale"};
    session_.GetTableNames("DEMO", c.pattern, c.extensions, false, names);
    EXPECT_EQ(names, c.expected) << "pattern \"" << c.pattern << "\"";
  }
}

TEST_F(SessionTest, TableOrderIsStableWhateverTheCase) {
  ConfigureAlias("DEMO", folder_);
  // A.db and a.DB must be two files, so the test needs a file system that tells case apart. Both
  // fold to a.db, and the tie goes to A (0x41) before a (0x61).
  for (const char* name : {"b.DB", "a.DB", "C.DB", "A.db", "Ação.DB", "AB.DB", "a_b.DB"}) {
    Touch(name);
  }
  Names names;
  session_.GetTableNames("DEMO", "*.*", true, false, names);
  // By case-folded name, ties by their bytes: "_" comes before the letters once they are
  // folded to lower case, and accented letters after every ASCII character.
  EXPECT_EQ(names, (Names{"A.db", "a.DB", "a_b.DB", "AB.DB", "Ação.DB", "b.DB", "C.DB"}));
  Names again;
  session_.GetTableNames("DEMO", "*.*", true, false, again);
  EXPECT_EQ(again, names);
}

TEST_F(SessionTest, OnlyRegularFilesAreTablesAndWorkFilesAreSystemTables) {
  ConfigureAlias("DEMO", folder_);
  Touch("CLIENTES.DB");
  Touch("~rx1234.DB");
  Touch("~RXTEMP.db");
  std::filesystem::create_directories(folder_ + "/ANTIGO.DB");  // a folder named like a table
  // A link is judged by what it leads to: LIGADO.DB reaches a file and is a table, while PASTA.DB
  // reaches a folder and QUEBRADO.DB reaches nothing.
  std::filesystem::create_symlink(folder_ + "/CLIENTES.DB", folder_ + "/LIGADO.DB");
  std::filesystem::create_symlink(folder_ + "/ANTIGO.DB", folder_ + "/PASTA.DB");
  std::filesystem::create_symlink(folder_ + "/SUMIU.DB", folder_ + "/QUEBRADO.DB");

  Names names;
  session_.GetTableNames("DEMO", "*.*", true, false, names);
  EXPECT_EQ(names, (Names{"CLIENTES.DB", "LIGADO.DB"}));
  // The fourth argument lets the work files in. They come last because ~ is 0x7E, above the
  // letters, and ~rx1234 precedes ~RXTEMP because 1 sorts before t.
  session_.GetTableNames("DEMO", "*.*", true, true, names);
  EXPECT_EQ(names, (Names{"CLIENTES.DB", "LIGADO.DB", "~rx1234.DB", "~RXTEMP.db"}));
  EXPECT_TRUE(IsEngineWorkFile("~Rx.DB"));
  EXPECT_FALSE(IsEngineWorkFile("rx~.DB"));
}

TEST_F(SessionTest, TableNamesRaiseWhenTheAliasCannotBeOpenedAndEmptyTheListFirst) {
  WriteConfig(
      "[Alias SUMIU]\nTYPE=STANDARD\nPATH=" + tmp_ / "missing" + "\n"
      "[Alias ARQUIVO]\nTYPE=STANDARD\nPATH=" + tmp_ / "engine.cfg" + "\n"
      "[Alias SEMPATH]\nTYPE=STANDARD\n"
      "[Alias REMOTO]\nTYPE=INTRBASE\nPATH=" + folder_ + "\n");
  struct Case {
    const char* alias;
    DBIResult status;
  } cases[] = {
      {"SUMIU", DBIERR_DIRNOTFOUND},
      {"ARQUIVO", DBIERR_DIRNOTFOUND},  // a file, not a folder
      {"SEMPATH", DBIERR_DIRNOTFOUND},
      {"REMOTO", DBIERR_NOTSUPPORTED},  // not a folder of tables
      {"NENHUM", DBIERR_UNKNOWNDB},
  };
  for (const Case& c : cases) {
    Names names = {"stale"};
    try {
      session_.GetTableNames(c.alias, "*", true, false, names);
      ADD_FAILURE() << c.alias << ": no exception";
    } catch (const EDBEngineError& e) {
      EXPECT_EQ(e.ErrorCode(), c.status) << c.alias;
    }
    // Checked after the handler, so a caller that catches the error is not left with the names of
    // an earlier listing.
    EXPECT_TRUE(names.empty()) << c.alias;
  }
}

TEST(CheckTest, RaisesTheStatusWithItsMessageForAnyNonZeroStatus) {
  EXPECT_NO_THROW(Check(DBIERR_NONE));
  for (DBIResult status : {DBIResult{DBIERR_NOSUCHTABLE}, DBIResult{DBIERR_INVALIDHNDL},
                           DBIResult{0xFFFF}}) {
    try {
      Check(status);
      ADD_FAILURE() << status << ": no exception";
    } catch (const EDatabaseError& e) {
      // Caught as the base class and then cast, which shows both that a handler for EDatabaseError
      // receives the error and that the engine status travels with it.
      const auto* engineError = dynamic_cast<const EDBEngineError*>(&e);
      // An assertion that ends the test, because the next line reads through the pointer.
      ASSERT_NE(engineError, nullptr);
      EXPECT_EQ(engineError->ErrorCode(), status);
      // This test records no detail with Failure, so the message is the fixed one with nothing
      // after it.
      EXPECT_EQ(std::string(e.what()), StatusMessage(status));
    }
  }
}

}  // namespace
}  // namespace engine
