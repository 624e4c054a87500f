// Table-utility sessions and their handles.
#include <gtest/gtest.h>

#include <cstring>

#include <set>

#include "engine/dbi.h"
#include "tests/engine/engine_fixture.h"

namespace engine {
namespace {

using TUSessionTest = testing::EngineTest;

// Opens and closes sessions through TUInit and TUExit and pins down what a handle is: a non-zero
// 16-bit number, good from the call that gives it until the call that closes it. A TUInit that
// fails because the engine cannot start leaves the caller's variable alone. The last test passes
// bad and good handles to the calls that work on a table, and shows that the handle is judged
// before the table is looked for.
TEST_F(TUSessionTest, InitHandsOutDistinctNonZeroHandlesAndExitClosesEachOnce) {
  hTUSes a = 0, b = 0;
  ASSERT_EQ(TUInit(&a), DBIERR_NONE);
  ASSERT_EQ(TUInit(&b), DBIERR_NONE);
  EXPECT_NE(a, 0);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(TUExit(a), DBIERR_NONE);
  EXPECT_EQ(TUExit(a), DBIERR_INVALIDHNDL);  // closed
  EXPECT_EQ(TUExit(b), DBIERR_NONE);
  EXPECT_EQ(TUExit(0), DBIERR_INVALIDHNDL);
  EXPECT_EQ(TUExit(0xFFFF), DBIERR_INVALIDHNDL);  // never handed out
  EXPECT_EQ(TUInit(nullptr), DBIERR_INVALIDPARAM);

  // Reopening, as the main window does before each verification, gives a fresh handle.
  hTUSes c = 0;
  ASSERT_EQ(TUInit(&c), DBIERR_NONE);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(TUExit(c), DBIERR_NONE);
}

TEST_F(TUSessionTest, InitFailsWhenTheEngineCannotStart) {
  // A folder stands where the configuration file is expected, so it cannot be read and TUInit
  // fails. The odd starting value of the handle then shows that nothing was written to it.
  std::filesystem::create_directories(cfgPath_);
  hTUSes h = 0x1234;
  EXPECT_EQ(TUInit(&h), DBIERR_CFGREAD);
  EXPECT_EQ(h, 0x1234);
}

TEST_F(TUSessionTest, EveryHandleInUseIsAStatusAndNumbersWrapAroundSkippingZero) {
  std::set<hTUSes> handles;
  hTUSes h = 0;
  // 65,535 is the count of non-zero 16-bit numbers, so the loop needs all of them free at the
  // start: one session still open would make its last round fail.
  for (unsigned i = 0; i < 0xFFFF; ++i) {
    ASSERT_EQ(TUInit(&h), DBIERR_NONE) << i;
    ASSERT_NE(h, 0);
    handles.insert(h);
  }
  EXPECT_EQ(handles.size(), 0xFFFFu);
  EXPECT_EQ(TUInit(&h), DBIERR_TOOMANYSESSIONS);
  // Free one: it is the only number left, so the counter comes round to it.
  ASSERT_EQ(TUExit(777), DBIERR_NONE);
  ASSERT_EQ(TUInit(&h), DBIERR_NONE);
  EXPECT_EQ(h, 777);
}

TEST_F(TUSessionTest, CallsThatTakeASessionCheckItsHandle) {
  hTUSes open = 0;
  ASSERT_EQ(TUInit(&open), DBIERR_NONE);
  hTUSes closed = 0;
  ASSERT_EQ(TUInit(&closed), DBIERR_NONE);
  ASSERT_EQ(TUExit(closed), DBIERR_NONE);

  std::int32_t level = -7;
  std::uint16_t n[7] = {};
  CRTblDesc desc{};
  // The table does not exist either, so a call that looked for it first would answer
  // DBIERR_NOSUCHTABLE, as the calls with the open session do below.
  for (hTUSes bad : {closed, static_cast<hTUSes>(0)}) {
    EXPECT_EQ(TUVerifyTable(bad, "/t/A.DB", "PARADOX", "VERIFY.DB", 0, 0, &level),
              DBIERR_INVALIDHNDL);
    EXPECT_EQ(TUGetCRTblDescCount(bad, "/t/A.DB", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                                  &n[6]),
              DBIERR_INVALIDHNDL);
    EXPECT_EQ(TUFillCRTblDesc(bad, &desc, "/t/A.DB", 0), DBIERR_INVALIDHNDL);
    EXPECT_EQ(TURebuildTable(bad, "/t/A.DB", "PARADOX", "Backup.Db", "KEYVIOL.DB",
                             "PROBLEM.DB", &desc),
              DBIERR_INVALIDHNDL);
    CURProps props;
    EXPECT_EQ(TUFillCURProps(bad, "/t/A.DB", &props), DBIERR_INVALIDHNDL);
  }
  // With an open session, the calls go on to the table, which here does not exist.
  EXPECT_EQ(TUVerifyTable(open, "/t/A.DB", "PARADOX", "VERIFY.DB", 0, 0, &level),
            DBIERR_NOSUCHTABLE);
  EXPECT_EQ(level, -7);
  EXPECT_EQ(TUGetCRTblDescCount(open, "/t/A.DB", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5],
                                &n[6]),
            DBIERR_NOSUCHTABLE);
  EXPECT_EQ(TUFillCRTblDesc(open, &desc, "/t/A.DB", 0), DBIERR_NOSUCHTABLE);
  // Filled in only now: the calls with a bad handle were refused while this name was still empty.
  std::strcpy(desc.szErrTblName, "Rebuild.DB");
  EXPECT_EQ(TURebuildTable(open, "/t/A.DB", "PARADOX", "Backup.Db", "KEYVIOL.DB",
                           "PROBLEM.DB", &desc),
            DBIERR_NOSUCHTABLE);
  EXPECT_EQ(TUExit(open), DBIERR_NONE);
}

}  // namespace
}  // namespace engine
