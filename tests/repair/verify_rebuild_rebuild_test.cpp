// The main window's rebuild: the calls in their order with their arguments, the descriptor it
// hands over, the label and cursor on every path, and what each failure shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>

#include "engine/paradox/bytes.h"
#include "tests/repair/verify_rebuild_fixture.h"

namespace repair::testing {
namespace {

using engine::testing::BlockAt;
using engine::testing::Edit;
using engine::testing::KeysOf;
using engine::testing::ReadAll;

// A broken next link (block 3 points past the file) and a header record count that disagrees.
void BreakChainAndCount(const fs::path& db) {
  Edit(db, [](auto& b) {
    engine::paradox::StoreU16(b.data() + BlockAt(b, 3), 900);
    engine::paradox::StoreU32(b.data() + 6, 7);
  });
}

std::vector<std::string> SampleKeys() {
  std::vector<std::string> keys;
  for (int i = 0; i < engine::testing::kRecords; ++i) keys.push_back(engine::testing::KeyOf(i));
  return keys;
}

TEST_F(VerifyRebuildTest, RebuildsADamagedTableAndSaysSo) {
  BreakChainAndCount(table_);
  Located();
  const std::string location = form_->TableLocEdit->text().toStdString();
  form_->ClearTableProps();  // the rebuild does not show the properties again
  Dirty();
  ClickRebuild();

  EXPECT_EQ(form_->MessageLB->text(), kRebuilt);
  EXPECT_TRUE(boxes_.Shown().empty());
  ExpectAtRest();
  EXPECT_EQ(Values(), Zeros());
  EXPECT_EQ(Bars()[3], 100);
  EXPECT_EQ(g_trace.Names(), (std::vector<std::string>{"exit", "init", "register", "verify",
                                                       "count", "fill", "rebuild", "unregister"}));
  const engine::hTUSes session = g_trace.Find("init")->session;
  for (const TracedCall& c : g_trace.calls) {
    if (c.call == "exit" || c.call == "init" || c.call == "register" || c.call == "unregister") {
      continue;
    }
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.session, session);
    EXPECT_EQ(c.location, location);
    EXPECT_EQ(c.cursor, TCursor::crHourGlass);
    EXPECT_EQ(c.label, QStringLiteral("Reorganizando, aguarde..."));
  }
  EXPECT_EQ(g_trace.Find("verify")->names, (std::vector<std::string>{"PARADOX", "VERIFY.DB"}));
  EXPECT_EQ(g_trace.Find("fill")->numbers, (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(g_trace.Find("rebuild")->names,
            (std::vector<std::string>{"PARADOX", "Backup.Db", "KEYVIOL.DB", "PROBLEM.DB"}));

  // Every record is back, and the table verifies clean.
  EXPECT_EQ(KeysOf(table_), SampleKeys());
  EXPECT_TRUE(fs::exists(fs::path(privado_) / "Backup.Db"));
  ClickVerify();
  EXPECT_EQ(form_->MessageLB->text(),
            QStringLiteral("Verificado com Sucesso. Tabela não contém erros."));
}

// The descriptor as the window hands it to the fill: zero everywhere but the three names, the
// six counts and the pointers of the blocks that have elements.
void ExpectDescriptor(const engine::CRTblDesc& d, const std::string& location,
                      const std::uint16_t (&counts)[7]) {
  auto expectField = [](const char* field, std::size_t size, const std::string& text) {
    EXPECT_EQ(std::string(field, text.size()), text);
    EXPECT_TRUE(std::all_of(field + text.size(), field + size, [](char ch) { return ch == 0; }))
        << text;
  };
  expectField(d.szTblName, sizeof d.szTblName, location);
  expectField(d.szTblType, sizeof d.szTblType, "PARADOX");
  expectField(d.szErrTblName, sizeof d.szErrTblName, "Rebuild.DB");
  EXPECT_TRUE(
      std::all_of(std::begin(d.reserved), std::end(d.reserved), [](auto b) { return b == 0; }));
  const std::uint16_t fieldCounts[] = {d.iFldCount,    d.iIdxCount,  d.iSecRecCount,
                                       d.iValChkCount, d.iRintCount, d.iOptParams};
  const void* pointers[] = {d.pfldDesc,  d.pidxDesc,      d.psecDesc, d.pvchkDesc,
                            d.printDesc, d.pfldOptParams, d.pOptData};
  for (int i = 0; i < 7; ++i) {
    if (i < 6) {
      EXPECT_EQ(fieldCounts[i], counts[i]) << "row " << i + 1;
    }
    EXPECT_EQ(pointers[i] == nullptr, counts[i] == 0) << "row " << i + 1;
  }
}

struct DescriptorCase {
  const char* name;
  std::function<void(const fs::path& db)> make;
  std::uint16_t fields;
  std::uint16_t indexes;
};

class RebuildDescriptorTest : public VerifyRebuildTest,
                              public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(RebuildDescriptorTest, SizesTheBlocksFromTheCountsAndLeavesEmptyRowsNull) {
  const DescriptorCase& c = GetParam();
  c.make(table_);
  Located();
  ClickRebuild();
  EXPECT_EQ(form_->MessageLB->text(), kRebuilt);
  EXPECT_EQ(g_trace.counts[0], c.fields);
  EXPECT_EQ(g_trace.counts[1], c.indexes);
  ExpectDescriptor(g_trace.descAtFill, table_.string(), g_trace.counts);
}

INSTANTIATE_TEST_SUITE_P(
    RealTables, RebuildDescriptorTest,
    ::testing::Values(
        DescriptorCase{"keyed", [](const fs::path&) {}, 4, 1},
        // No key and no index: the index row is empty, the fill and the rebuild still run.
        DescriptorCase{"unkeyed",
                       [](const fs::path& db) {
                         engine::paradox::TableSpec spec;
                         spec.level = 4;
                         spec.fields = {engine::paradox::MakeField(
                             "Nome", engine::paradox::FieldType::Alpha, 20)};
                         engine::paradox::TableWriter writer;
                         ASSERT_EQ(writer.Create(db, spec, engine::paradox::IfExists::Replace),
                                   engine::DBIERR_NONE);
                         ASSERT_EQ(writer.Append({engine::paradox::Value::Bytes("Ana")}),
                                   engine::DBIERR_NONE);
                         ASSERT_EQ(writer.Finish(), engine::DBIERR_NONE);
                         ASSERT_FALSE(engine::paradox::FindCompanion(db, "PX"));
                       },
                       1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A table at a location of the given length in bytes, made of folders of `fill` characters.
fs::path TableAtLength(const fs::path& base, std::size_t length, const std::string& fill) {
  fs::path folder = base;
  const std::string name = "/ESTOQUE.DB";
  while (folder.string().size() + name.size() < length) {
    const std::size_t room = length - name.size() - folder.string().size() - 1;  // after "/"
    std::string part;
    while (part.size() + fill.size() <= std::min<std::size_t>(room, 200)) part += fill;
    if (part.empty()) part = std::string(room, 'd');
    folder /= part;
  }
  fs::create_directories(folder);
  return folder.string() + name;
}

struct LengthCase {
  const char* name;
  std::size_t bytes;
  const char* fill;
  bool fits;
};

class RebuildLocationLengthTest : public VerifyRebuildTest,
                                  public ::testing::WithParamInterface<LengthCase> {};

TEST_P(RebuildLocationLengthTest, ALocationFitsTheNameFieldOrIsRefused) {
  const LengthCase& c = GetParam();
  const fs::path db = TableAtLength(tmp_.path() / "longo", c.bytes, c.fill);
  ASSERT_EQ(db.string().size(), c.bytes);
  if (std::string(c.fill) != "d") {
    ASSERT_LE(QString::fromStdString(db.string()).size(), 260);
  }
  engine::testing::MakeSampleTable(db);
  BreakChainAndCount(db);
  const auto before = ReadAll(db);
  Located();
  form_->SetTableLocation(db.string());
  ClickRebuild();
  ExpectAtRest();
  // The calls before the descriptor get the whole location.
  ASSERT_NE(g_trace.Find("count"), nullptr);
  EXPECT_EQ(g_trace.Find("verify")->location, db.string());
  EXPECT_EQ(g_trace.Find("count")->location, db.string());
  if (c.fits) {
    EXPECT_EQ(form_->MessageLB->text(), kRebuilt);
    EXPECT_TRUE(boxes_.Shown().empty());
    ExpectDescriptor(g_trace.descAtFill, db.string(), g_trace.counts);
    EXPECT_EQ(KeysOf(db), SampleKeys());
  } else {
    ExpectOneStandardErrorBox("O local da tabela é longo demais para a reorganização: tem " +
                              std::to_string(c.bytes) + " bytes e cabem 260.");
    EXPECT_EQ(form_->MessageLB->text(), QString());
    EXPECT_EQ(g_trace.Find("fill"), nullptr);
    EXPECT_EQ(g_trace.Find("rebuild"), nullptr);
    EXPECT_EQ(g_trace.calls.back().call, "unregister");
    EXPECT_EQ(ReadAll(db), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locations, RebuildLocationLengthTest,
    ::testing::Values(LengthCase{"exactly_260", 260, "d", true},
                      LengthCase{"accented_260_bytes", 260, "çã", true},
                      LengthCase{"261", 261, "d", false},
                      // Fewer than 261 characters, but each "ç" takes two bytes of the field.
                      LengthCase{"accented_past_260_bytes", 262, "ç", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VerifyRebuildTest, LevelsThreeAndFourFromTheVerificationDoNotStopTheRebuild) {
  // Level 4: what an interrupted rebuild left; the rebuild goes on and finishes.
  const fs::path leftover = fs::path(dados_) / "~rxnew_ESTOQUE.DB";
  engine::testing::WriteAll(leftover, {1});
  Located();
  ClickRebuild();
  EXPECT_EQ(form_->MessageLB->text(), kRebuilt);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(boxes_.Shown().empty());

  // Level 3: descriptors that cannot be read. The count fails, and the click ends without a
  // word: no sentence, no box, the label back.
  Edit(table_, [](auto& b) { b[0x78] = 0x7F; });
  Dirty();
  g_trace.calls.clear();
  ClickRebuild();
  ASSERT_NE(g_trace.Find("count"), nullptr);
  EXPECT_NE(g_trace.Find("count")->status, engine::DBIERR_NONE);
  EXPECT_EQ(g_trace.Find("fill"), nullptr);
  EXPECT_EQ(g_trace.calls.back().call, "unregister");
  EXPECT_EQ(form_->MessageLB->text(), QString());
  EXPECT_TRUE(boxes_.Shown().empty());
  ExpectAtRest();
}

TEST_F(VerifyRebuildTest, AFailedVerificationRaisesAndNothingIsRebuilt) {
  Located();
  fs::remove(table_);
  ClickRebuild();
  ExpectOneStandardErrorBox(engine::EDBEngineError(engine::DBIERR_NOSUCHTABLE).what());
  EXPECT_EQ(form_->MessageLB->text(), QString());
  EXPECT_EQ(g_trace.Names(),
            (std::vector<std::string>{"exit", "init", "register", "verify", "unregister"}));
  ExpectAtRest();
}

DBIResult FailingFill(engine::hTUSes, engine::CRTblDesc*, const char*, std::uint32_t) {
  g_trace.calls.push_back(Observed("fill", 0, nullptr));
  return engine::DBIERR_FLDDESCCORRUPT;
}

TEST_F(VerifyRebuildTest, AFailedFillShowsTheStructureBoxWhileTheWorkIsStillUp) {
  Located();
  const auto before = ReadAll(table_);
  engine::Engine().FillCRTblDesc = FailingFill;
  ClickRebuild();
  ASSERT_EQ(boxes_.Shown().size(), 1u);
  EXPECT_EQ(boxes_.Shown()[0].kind, platform::TMsgDlgType::mtError);
  EXPECT_EQ(boxes_.Shown()[0].caption, QStringLiteral("Erro"));
  EXPECT_EQ(boxes_.Shown()[0].text, QStringLiteral("Erro na estrutura do Arquivo."));
  EXPECT_EQ(form_->MessageLB->text(), QString());
  EXPECT_EQ(g_trace.Names(), (std::vector<std::string>{"exit", "init", "register", "verify",
                                                       "count", "fill", "unregister"}));
  // The box came up before the callback was removed, with the hourglass still on.
  const TracedCall& unregister = g_trace.calls.back();
  EXPECT_EQ(unregister.boxesShown, 1u);
  EXPECT_EQ(unregister.cursor, TCursor::crHourGlass);
  EXPECT_EQ(unregister.label, QStringLiteral("Reorganizando, aguarde..."));
  ExpectAtRest();
  EXPECT_EQ(ReadAll(table_), before);
}

TEST_F(VerifyRebuildTest, ATableHeldElsewhereIsNotRebuiltAndTheSentenceSaysSo) {
  BreakChainAndCount(table_);
  Located();
  const auto before = ReadAll(table_);
  // Another holder of the table: a shared lock on its own open file, as a reader takes it.
  const int holder = ::open(table_.c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_SH), 0);
  ClickRebuild();
  ::close(holder);
  EXPECT_EQ(form_->MessageLB->text(), kNotRebuilt);
  EXPECT_TRUE(boxes_.Shown().empty());
  EXPECT_EQ(g_trace.Find("rebuild")->status, engine::DBIERR_TABLEINUSE);
  EXPECT_EQ(g_trace.calls.back().call, "unregister");
  ExpectAtRest();
  EXPECT_EQ(ReadAll(table_), before);
}

}  // namespace
}  // namespace repair::testing
