// The demo folder's damaged tables in the main window: a verification finds the damage, a
// rebuild repairs it, and the next verification finds nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/paradox/table_reader.h"
#include "tests/repair/main_window_fixture.h"

#ifdef MAKE_DEMO_COMMAND

namespace repair::testing {
namespace {

namespace fs = std::filesystem;

std::uint64_t RecordsOf(const fs::path& db) {
  engine::paradox::TableReader reader;
  EXPECT_EQ(reader.Open(db), engine::DBIERR_NONE) << db;
  std::uint64_t records = 0;
  EXPECT_EQ(reader.ForEachRecord([&](const engine::paradox::RecordView&) {
    ++records;
    return true;
  }),
            engine::DBIERR_NONE)
      << db;
  return records;
}

class DemoTablesTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    demo_ = tmp_ / "demo";
    const std::string command = std::string(MAKE_DEMO_COMMAND) + " " + demo_ + " >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The demo's own configuration, where the engine of this test looks for it.
    std::ifstream in(demo_ + "/engine.cfg");
    std::stringstream text;
    text << in.rdbuf();
    WriteConfig(text.str());
  }
  std::string demo_;
};

TEST_F(DemoTablesTest, AVerificationFindsTheDamageAndARebuildRepairsIt) {
  struct Case {
    const char* table;
    std::uint64_t recordsAfter;   // in the rebuilt table
    std::uint64_t keyViolations;  // in KEYVIOL.DB
  } cases[] = {{"DANIFICADA.DB", 300, 0}, {"DUPLICADA.DB", 119, 1}};
  MakeForm();
  PickAlias("DEMO");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    PickTable(c.table);
    form_->VerifyBtn->click();
    EXPECT_EQ(form_->MessageLB->text(),
              QStringLiteral("Verificado com Sucesso. Verificação Completa."));
    form_->RebuildBtn->click();
    EXPECT_EQ(form_->MessageLB->text(), QStringLiteral("Reorganizado com Sucesso."));
    form_->VerifyBtn->click();
    EXPECT_EQ(form_->MessageLB->text(),
              QStringLiteral("Verificado com Sucesso. Tabela não contém erros."));
    EXPECT_TRUE(boxes_.Shown().empty());
    EXPECT_EQ(RecordsOf(fs::path(demo_) / "dados" / c.table), c.recordsAfter);
    const fs::path keyViol = fs::path(demo_) / "privado" / "KEYVIOL.DB";
    EXPECT_EQ(fs::exists(keyViol) ? RecordsOf(keyViol) : 0, c.keyViolations);
  }
}

}  // namespace
}  // namespace repair::testing

#endif  // MAKE_DEMO_COMMAND
