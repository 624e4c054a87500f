// The main window's verification: the sentence for each level, a failed verification, the
// fresh session of every click and the progress bars.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <functional>

#include "engine/paradox/bytes.h"
#include "engine/progress.h"
#include "tests/repair/verify_rebuild_fixture.h"

namespace repair::testing {
namespace {

using engine::testing::Edit;
using engine::testing::WriteAll;

// Runs the click with the process allowed only two more file handles: the verification's lock
// and the table file. The .MB then cannot be opened and the blobs go unchecked.
void WithTwoFreeFileHandles(const std::function<void()>& click) {
  // The two lowest free handles, whether or not the process has a standard input.
  const int first = open("/dev/null", O_RDONLY);
  // With the first handle still held, this open gets the next lowest free number. If 0 to 2 and 4
  // to 6 are in use, the two are 3 and 7.
  const int second = open("/dev/null", O_RDONLY);
  // Closing both gives their numbers back, so the click's next two opens receive exactly these.
  close(first);
  close(second);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  // The limit is one more than the highest handle number allowed. Handles 3 and 7 give a limit of
  // 8: the numbers between them are taken, so a third open fails.
  tight.rlim_cur = static_cast<rlim_t>(std::max(first, second) + 1);
  // Just the soft limit goes down. The hard limit stays as saved, which lets an unprivileged
  // process raise the soft one again below.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  click();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

struct LevelCase {
  const char* name;
  // Runs on the sound sample table that SetUp made, so an empty lambda leaves a table without
  // damage.
  std::function<void(const fs::path& db)> damage;
  bool fewFileHandles;
  const char* sentence;
};

class VerifyLevelTest : public VerifyRebuildTest,
                        public ::testing::WithParamInterface<LevelCase> {};

TEST_P(VerifyLevelTest, ShowsTheSentenceOfTheLevelTheTableHas) {
  const LevelCase& c = GetParam();
  // The damage comes before the window locates the table. Located() then clears the trace, which
  // leaves just the calls of the click to compare.
  c.damage(table_);
  Located();
  Dirty();
  if (c.fewFileHandles) {
    WithTwoFreeFileHandles([this] { ClickVerify(); });
  } else {
    ClickVerify();
  }
  EXPECT_EQ(form_->MessageLB->text(), QString::fromUtf8(c.sentence));
  EXPECT_TRUE(boxes_.Shown().empty());
  ExpectAtRest();
  // The same five calls are expected at each level: a verification does not go on to count, fill
  // or rebuild, even when it finds damage.
  EXPECT_EQ(g_trace.Names(),
            (std::vector<std::string>{"exit", "init", "register", "verify", "unregister"}));
}

INSTANTIATE_TEST_SUITE_P(
    RealTables, VerifyLevelTest,
    ::testing::Values(
        LevelCase{"sound", [](const fs::path&) {}, false,
                  "Verificado com Sucesso. Tabela não contém erros."},
        LevelCase{"header_record_count",
                  [](const fs::path& db) {
                    // Overwrites the record count in the header and leaves the blocks alone, so
                    // the records are intact and the count is what disagrees.
                    Edit(db, [](auto& b) { engine::paradox::StoreU32(b.data() + 6, 3); });
                  },
                  false, "Verificado com Sucesso. Verificação Completa."},
        LevelCase{"blobs_unchecked", [](const fs::path&) {}, true,
                  "Verificado com Sucesso. Verificação não foi Completada."},
        LevelCase{"unknown_field_type",
                  [](const fs::path& db) { Edit(db, [](auto& b) { b[0x78] = 0x7F; }); }, false,
                  "Verificado com Sucesso. Tabela deverá ser reorganizada manualmente."},
        LevelCase{"interrupted_rebuild",
                  [](const fs::path& db) {
                    // For ESTOQUE.DB this makes ~rxnew_ESTOQUE.DB beside it, holding a single
                    // byte. The table itself stays sound; the leftover alone gives this level.
                    WriteAll(db.parent_path() / ("~rxnew_" + db.stem().string() + ".DB"), {1});
                  },
                  false, "Verificado com Sucesso. Tabela não foi reorganizada"}),
    [](const auto& info) { return std::string(info.param.name); });

// Levels no table gives: the whole 32-bit value is compared.
std::int32_t g_level = 0;
// Stands in for the engine's verification. It is a free function with the engine's signature, so
// the level reaches it through g_level. It logs nothing, so the trace holds no "verify" while it
// is installed.
DBIResult VerifyGivingLevel(engine::hTUSes, const char*, const char*, const char*, std::uint32_t,
                            std::uint32_t, std::int32_t* level) {
  *level = g_level;
  return engine::DBIERR_NONE;
}

TEST_F(VerifyRebuildTest, EveryOtherLevelShowsTheShortSentence) {
  Located();
  engine::Engine().VerifyTable = VerifyGivingLevel;
  // 256 has a zero low byte and 65536 a zero low half, so a comparison cut to 8 or 16 bits would
  // take them for level 0 and show the sentence of a sound table.
  for (std::int32_t level : {5, -1, 256, 65536, INT_MIN, INT_MAX}) {
    g_level = level;
    // Each round expects the same sentence, so without this reset a click that left the label
    // alone would pass on the text of the round before.
    form_->MessageLB->setText(QStringLiteral("antes"));
    ClickVerify();
    EXPECT_EQ(form_->MessageLB->text(), QStringLiteral("Verificado com Sucesso.")) << level;
  }
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(VerifyRebuildTest, AVerificationThatFailsShowsNothing) {
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"missing table", [this] { fs::remove(table_); }},
      {"not a Paradox table",
       [this] { engine::testing::WriteFile(table_, std::string(3000, 'x')); }},
      // The location is handed over as the edit holds it, untested.
      {"blank location", [this] { form_->SetTableLocation(" "); }},
  };
  // The window locates the table once, while it still exists. The cases then build on each other:
  // the second writes a new file where the first removed the table, and the third changes just the
  // edit.
  Located();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    Dirty();
    // Find() returns the first match, so calls left from the previous case would be checked in
    // place of this one's.
    g_trace.calls.clear();
    ClickVerify();
    EXPECT_EQ(form_->MessageLB->text(), QString());
    EXPECT_EQ(Bars(), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(boxes_.Shown().empty());
    ExpectAtRest();
    ASSERT_NE(g_trace.Find("verify"), nullptr);
    EXPECT_NE(g_trace.Find("verify")->status, engine::DBIERR_NONE);
    EXPECT_EQ(g_trace.Find("verify")->location, form_->TableLocEdit->text().toStdString());
    // The callback is removed after a failed verification too.
    EXPECT_EQ(g_trace.calls.back().call, "unregister");
  }
}

TEST_F(VerifyRebuildTest, EachClickOpensItsOwnSessionAndTheLaterSentenceReplacesTheEarlier) {
  Located();
  const std::string location = form_->TableLocEdit->text().toStdString();
  engine::hTUSes previous = 0;
  for (int click = 0; click < 2; ++click) {
    if (click == 1) {
      // Makes the second verification find damage, so its sentence differs from the first and the
      // check after the loop can tell which one is showing.
      Edit(table_, [](auto& b) { engine::paradox::StoreU32(b.data() + 6, 9); });
    }
    g_trace.calls.clear();
    ClickVerify();
    const TracedCall* exit = g_trace.Find("exit");
    const TracedCall* init = g_trace.Find("init");
    const TracedCall* verify = g_trace.Find("verify");
    ASSERT_TRUE(exit && init && verify);
    // The first click has no earlier click to compare with; previous is still 0 then.
    if (click == 1) {
      EXPECT_EQ(exit->session, previous) << "closes the session the last click opened";
    }
    EXPECT_EQ(verify->session, init->session);
    EXPECT_EQ(verify->location, location);
    EXPECT_EQ(verify->names, (std::vector<std::string>{"PARADOX", "VERIFY.DB"}));
    EXPECT_EQ(verify->numbers, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(verify->cursor, TCursor::crHourGlass);
    // The old session is closed; the new one stays open after the click.
    engine::CURProps props{};
    EXPECT_EQ(engine::TUFillCURProps(exit->session, location.c_str(), &props),
              engine::DBIERR_INVALIDHNDL);
    EXPECT_EQ(engine::TUFillCURProps(init->session, location.c_str(), &props), engine::DBIERR_NONE);
    previous = init->session;
  }
  EXPECT_EQ(form_->MessageLB->text(),
            QStringLiteral("Verificado com Sucesso. Verificação Completa."));
  EXPECT_TRUE(fs::exists(fs::path(privado_) / "VERIFY.DB"));
}

TEST_F(VerifyRebuildTest, TheBarsFollowTheVerificationAndStayOnceTheCallbackIsGone) {
  Located();
  Dirty();
  ClickVerify();
  // The fourth bar belongs to the rebuild, which takes it to 100, so a verification leaves it at
  // 0.
  EXPECT_EQ(Bars(), (std::array<int, 4>{100, 100, 100, 0}));
  // The callback is no longer registered: a later report moves nothing.
  engine::ReportProgress(engine::kPhaseData, 40);
  // A position of 40 here would mean that the report still reached the window.
  EXPECT_EQ(form_->PBData->Position(), 100);
}

}  // namespace
}  // namespace repair::testing
