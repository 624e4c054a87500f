// The index demo alias that make-demo writes, run through as the README tells a newcomer:
// "Verifica" finds the faults, "Corrige" mends what it can, "Verifica" finds none, and
// "Reindexa" rebuilds every index the engine can write again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/indexes/index_runs_fixture.h"

#ifdef MAKE_DEMO_COMMAND

namespace {

using Texts = std::vector<std::string>;
using zembrit01_testing::Entries;

class IndexDemoTest : public zembrit01_testing::IndexRunsTest {
 protected:
  void SetUp() override {
    IndexRunsTest::SetUp();
    const std::string demo = tmp_ / "demo";
    const std::string command = std::string(MAKE_DEMO_COMMAND) + " " + demo + " >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(demo + "/engine.cfg");
    std::stringstream text;
    text << in.rdbuf();
    WriteConfig(text.str());
  }
};

// Every index of the demo, in the order a run visits them, ticked ("+") where it is sound.
const Texts kFirstCheck = {
    "+CIDADES.DB.PrimaryKey",   "+CIDADES.DB.Estado",      "+CIDADES.DB.PorEstadoNome",
    "+CIDADES.DB.PorIBGE",      "+CIDADES.DB.PorPopulacao", "+CONTATOS.DB.PrimaryKey",
    "+CONTATOS.DB.PorNome",     "+ESTOQUE.DB.PrimaryKey",  "-ESTOQUE.DB.Quantidade",
    "+ESTOQUE.DB.PorLocal",     "+FRETES.DB.PrimaryKey",   "+FRETES.DB.Destino",
    "-FRETES.DB.PorTransportadora", "+VENDAS.DB.PrimaryKey", "+VENDAS.DB.Cliente",
    "-VENDAS.DB.PorData"};

Texts AllTicked(Texts entries) {
  for (std::string& e : entries) e[0] = '+';
  return entries;
}

TEST_F(IndexDemoTest, VerificaFindsTheFaultsCorrigeMendsThemReindexaRebuildsWhatItCan) {
  struct Step {
    const char* label;
    QPushButton* TfrmReindexar1::*button;
    Texts left, right, panels;
  } steps[] = {
      {"Verifica", &TfrmReindexar1::btVerifica, kFirstCheck, {},
       {"Verificados: 16/16", "Erros: 3", "Reindexados: 0"}},
      {"Corrige", &TfrmReindexar1::btCorrige, kFirstCheck,
       {"+ESTOQUE.DB.Quantidade", "+FRETES.DB.PorTransportadora", "+VENDAS.DB.PorData"},
       {"Verificados: 16/16", "Erros: 3", "Reindexados: 3"}},
      {"Verifica again", &TfrmReindexar1::btVerifica, AllTicked(kFirstCheck), {},
       {"Verificados: 16/16", "Erros: 0", "Reindexados: 0"}},
      // Sound primary indexes are not written again, nor the case-insensitive index over
      // text, which stays as it was: 10 rebuilt + 6 errors = 16 visited.
      {"Reindexa", &TfrmReindexar1::btReindexar, AllTicked(kFirstCheck),
       {"-CIDADES.DB.PrimaryKey", "+CIDADES.DB.Estado", "+CIDADES.DB.PorEstadoNome",
        "+CIDADES.DB.PorIBGE", "+CIDADES.DB.PorPopulacao", "-CONTATOS.DB.PrimaryKey",
        "-CONTATOS.DB.PorNome", "-ESTOQUE.DB.PrimaryKey", "+ESTOQUE.DB.Quantidade",
        "+ESTOQUE.DB.PorLocal", "-FRETES.DB.PrimaryKey", "+FRETES.DB.Destino",
        "+FRETES.DB.PorTransportadora", "-VENDAS.DB.PrimaryKey", "+VENDAS.DB.Cliente",
        "+VENDAS.DB.PorData"},
       {"Verificados: 16/16", "Erros: 6", "Reindexados: 10"}},
      {"Verifica after Reindexa", &TfrmReindexar1::btVerifica, AllTicked(kFirstCheck), {},
       {"Verificados: 16/16", "Erros: 0", "Reindexados: 0"}},
  };
  ShowOn("DEMO_INDICES");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    RunConfirmed(form_.get()->*s.button);
    EXPECT_EQ(Entries(form_->dsIndices), s.left);
    EXPECT_EQ(Entries(form_->dsReindexados), s.right);
    EXPECT_EQ(Panels(), s.panels);
  }
  // No table's own message came up: every table's definitions could be read.
  for (const std::string& box : Boxes()) {
    EXPECT_EQ(box.find("Não foi possível"), std::string::npos) << box;
  }
}

}  // namespace

#endif  // MAKE_DEMO_COMMAND
