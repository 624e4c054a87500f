// The demo folder that make-demo writes: an engine configuration and tables our reader reads.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dbi.h"
#include "engine/access/dbtables.h"
#include "engine/access/table.h"
#include "engine/paradox/table_reader.h"
#include "tests/engine/engine_fixture.h"

#ifdef MAKE_DEMO_COMMAND

namespace engine {
namespace {

using testing::WriteFile;
using Names = std::vector<std::string>;

using MakeDemoTest = testing::EngineTest;

// Pastes args unquoted into a shell command, so an empty string passes no argument at all and a
// path holding a space would arrive as two. Output is discarded, leaving the exit status as the
// only result. The -1 covers a shell that could not be started or that ended by a signal, and no
// real exit status equals it.
int RunMakeDemo(const std::string& args) {
  const std::string command = std::string(MAKE_DEMO_COMMAND) + " " + args + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What one pass over a table yields. A longestBlob of 0 means that no blob field held any bytes,
// or that the table has no blob fields.
struct TableSummary {
  std::uint16_t level = 0;
  std::uint16_t indexes = 0;
  std::uint64_t records = 0;
  std::size_t longestBlob = 0;
};

// Properties through the table-utility session, then every record decoded, blobs included.
TableSummary Summarise(const std::string& location) {
  TableSummary summary;
  hTUSes session = 0;
  // EXPECT rather than ASSERT throughout, because ASSERT can only be used in a function returning
  // void. A failed step is therefore recorded and the remaining steps still run.
  EXPECT_EQ(TUInit(&session), DBIERR_NONE);
  CURProps props;
  EXPECT_EQ(TUFillCURProps(session, location.c_str(), &props), DBIERR_NONE) << location;
  EXPECT_EQ(TUExit(session), DBIERR_NONE);
  summary.level = props.iTblLevel;
  summary.indexes = props.iIndexes;

  paradox::TableReader reader;
  EXPECT_EQ(reader.Open(location), DBIERR_NONE) << location;
  // Lives outside the callback, which can only return a bool. The callback gives false at the
  // first record that fails to decode, and this keeps the reason for the check after the walk. The
  // failing record is not counted.
  DBIResult decoded = DBIERR_NONE;
  const DBIResult walked = reader.ForEachRecord([&](const paradox::RecordView& record) {
    std::vector<paradox::Value> values;
    decoded = reader.DecodeRecord(record.data, values);
    if (decoded != DBIERR_NONE) return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Null blobs are passed over before as_bytes is asked for, so they leave the maximum as it
      // was.
      if (paradox::IsBlobType(reader.fields()[i].type) && !values[i].is_null()) {
        summary.longestBlob = std::max(summary.longestBlob, values[i].as_bytes().size());
      }
    }
    ++summary.records;
    return true;
  });
  EXPECT_EQ(walked, DBIERR_NONE) << location;
  EXPECT_EQ(decoded, DBIERR_NONE) << location;
  return summary;
}

TEST_F(MakeDemoTest, WritesAConfigurationAndTablesOfEveryLevel) {
  const std::string demo = tmp_ / "demo";
  ASSERT_EQ(RunMakeDemo(demo), 0);
  ::setenv("REINDEXAR_ENGINE_CFG", (demo + "/engine.cfg").c_str(), 1);
  // Must follow setenv: the alias checks below depend on the engine starting afresh with the
  // demo's configuration.
  ResetEngineForTests();

  Names aliases;
  Session().GetAliasNames(aliases);
  // Compares content and order, so an extra, missing or reordered alias fails. It is an ASSERT
  // because the checks below look these aliases up.
  ASSERT_EQ(aliases, (Names{"DEMO", "DEMO_INDICES", "FINANCEIRO"}));
  EXPECT_EQ(Session().GetAliasDriverName("DEMO"), "STANDARD");
  EXPECT_EQ(Session().GetAliasDriverName("DEMO_INDICES"), "STANDARD");
  EXPECT_NE(Session().GetAliasDriverName("FINANCEIRO"), "STANDARD");
  EXPECT_EQ(RunningConfig().privateDir, demo + "/privado");
  EXPECT_TRUE(std::filesystem::is_directory(demo + "/privado"));

  DBDesc desc;
  ASSERT_EQ(DbiGetDatabaseDesc("DEMO", &desc), DBIERR_NONE);
  EXPECT_STREQ(desc.szPhyName, (demo + "/dados").c_str());

  Names tables;
  Session().GetTableNames("DEMO", "*.*", true, false, tables);
  ASSERT_EQ(tables, (Names{"CLIENTES.DB", "DANIFICADA.DB", "DUPLICADA.DB", "FORNEC.DB",
                           "NOTAS.DB", "PEDIDOS.DB", "PRODUTOS.DB"}));
  // The sound tables; DANIFICADA.DB and DUPLICADA.DB are damaged on purpose and are checked
  // in the main window's tests.
  struct Expected {
    const char* table;
    std::uint16_t level;
    std::uint16_t indexes;
  } expected[] = {{"CLIENTES.DB", 7, 1}, {"FORNEC.DB", 3, 0}, {"NOTAS.DB", 7, 0},
                  {"PEDIDOS.DB", 4, 1},  {"PRODUTOS.DB", 5, 1}};
  for (const Expected& e : expected) {
    // Held as a std::string so that the comparison with "NOTAS.DB" below compares text; two const
    // char* would compare addresses.
    const std::string table = e.table;
    const TableSummary s = Summarise(demo + "/dados/" + table);
    EXPECT_EQ(s.level, e.level) << table;
    EXPECT_EQ(s.indexes, e.indexes) << table;
    EXPECT_GT(s.records, 0u) << table;
    if (table == "NOTAS.DB") {
      EXPECT_GT(s.longestBlob, 4096u);  // one memo takes blocks of its own
    }
  }
}

TEST_F(MakeDemoTest, RunningAgainReplacesTheDemoAndLeavesOtherFilesAlone) {
  const std::string demo = tmp_ / "demo";
  ASSERT_EQ(RunMakeDemo(demo), 0);
  const std::string table = demo + "/dados/PEDIDOS.DB";
  // Counted before the table is overwritten, as the reference for the second run.
  const std::uint64_t records = Summarise(table).records;
  WriteFile(demo + "/dados/LEIAME.TXT", "anotações do operador");
  // Leaves nine bytes of text where the table was, so the count below can only match if the second
  // run wrote the table anew.
  WriteFile(table, "estragada");
  // If the old configuration survived, even merged with the new one, VELHO would show up in the
  // alias list compared at the end.
  WriteFile(demo + "/engine.cfg", "[Alias VELHO]\nTYPE=STANDARD\nPATH=/velho\n");

  ASSERT_EQ(RunMakeDemo(demo), 0);
  EXPECT_TRUE(std::filesystem::exists(demo + "/dados/LEIAME.TXT"));
  EXPECT_EQ(Summarise(table).records, records);
  ::setenv("REINDEXAR_ENGINE_CFG", (demo + "/engine.cfg").c_str(), 1);
  ResetEngineForTests();
  Names aliases;
  Session().GetAliasNames(aliases);
  EXPECT_EQ(aliases, (Names{"DEMO", "DEMO_INDICES", "FINANCEIRO"}));
}

TEST_F(MakeDemoTest, TheIndexDemoHasEveryOutcomeAnIndexCheckCanMeet) {
  const std::string demo = tmp_ / "demo";
  ASSERT_EQ(RunMakeDemo(demo), 0);
  ::setenv("REINDEXAR_ENGINE_CFG", (demo + "/engine.cfg").c_str(), 1);
  ResetEngineForTests();
  Names tables;
  Session().GetTableNames("DEMO_INDICES", "*", true, false, tables);
  ASSERT_EQ(tables, (Names{"AVULSA.DB", "CIDADES.DB", "CONTATOS.DB", "ESTOQUE.DB", "FRETES.DB",
                           "VENDAS.DB"}));
  struct Expected {
    const char* table;
    const char* index;  // empty: the primary index
    DBIResult open;
  } expected[] = {
      {"CIDADES.DB", "", DBIERR_NONE},           {"CIDADES.DB", "Estado", DBIERR_NONE},
      {"CIDADES.DB", "PorEstadoNome", DBIERR_NONE}, {"CIDADES.DB", "PorIBGE", DBIERR_NONE},
      {"CIDADES.DB", "PorPopulacao", DBIERR_NONE},  {"VENDAS.DB", "Cliente", DBIERR_NONE},
      {"VENDAS.DB", "PorData", DBIERR_INDEXOUTOFDATE}, {"ESTOQUE.DB", "PorLocal", DBIERR_NONE},
      {"ESTOQUE.DB", "Quantidade", DBIERR_INDEXCORRUPT}, {"FRETES.DB", "Destino", DBIERR_NONE},
      {"FRETES.DB", "PorTransportadora", DBIERR_NOSUCHINDEX},
      {"CONTATOS.DB", "PorNome", DBIERR_NONE},
  };
  for (const Expected& e : expected) {
    // Names the case in any failure message, such as "VENDAS.DB.PorData"; for the primary index
    // the text ends at the dot, as in "CIDADES.DB.".
    SCOPED_TRACE(std::string(e.table) + "." + e.index);
    // A new object for each case, so no state from a failed open reaches the next one.
    TTable t;
    t.SetDatabaseName("DEMO_INDICES");
    t.SetTableName(e.table);
    t.SetIndexName(e.index);
    // Stays DBIERR_NONE when Open does not throw, which lets successes and failures share one
    // comparison.
    DBIResult got = DBIERR_NONE;
    try {
      t.Open();
    } catch (const EDBEngineError& error) {
      got = error.ErrorCode();
    }
    EXPECT_EQ(got, e.open);
  }
  TTable avulsa;
  avulsa.SetDatabaseName("DEMO_INDICES");
  avulsa.SetTableName("AVULSA.DB");
  // Loads the index definitions without an Open call here; the table is expected to have none.
  avulsa.IndexDefs().Update();
  EXPECT_EQ(avulsa.IndexDefs().Count(), 0);
  // The case-insensitive index is checked, but cannot be written again: it is never dropped.
  TTable contatos;
  contatos.SetDatabaseName("DEMO_INDICES");
  contatos.SetTableName("CONTATOS.DB");
  // The loop above expects this same index to open without error, so a missing or unreadable index
  // would not explain the throw. Only the exception type is checked, not its code.
  EXPECT_THROW(contatos.DeleteIndex("PorNome"), EDBEngineError);
}

TEST_F(MakeDemoTest, RefusesAMissingFolderArgumentOrAFolderItCannotMake) {
  // Status 2 is for the missing argument; 1, below, is for a folder that cannot be made.
  EXPECT_EQ(RunMakeDemo(""), 2);
  // A regular file already holds the name, so no directory can be created there.
  WriteFile(tmp_ / "arquivo", "x");
  EXPECT_EQ(RunMakeDemo(tmp_ / "arquivo"), 1);
}

}  // namespace
}  // namespace engine

#endif  // MAKE_DEMO_COMMAND
