// The table of entry points through which callers reach the engine.
#include <gtest/gtest.h>

#include "engine/session/entry_points.h"
#include "tests/engine/engine_fixture.h"

namespace engine {
namespace {

using EntryPointsTest = testing::EngineTest;

// Callers reach the engine through a shared table of function pointers, and Engine() gives access
// to it. One test compares the default entries with the engine's own functions; the other swaps in
// FailingExit, which ignores its session and returns an error, then puts the defaults back. A
// replaced entry stays in force until RestoreEntryPoints runs.
DBIResult FailingExit(hTUSes) { return DBIERR_WRITEERR; }

TEST_F(EntryPointsTest, DefaultsAreTheEngineOwnFunctions) {
  const EntryPoints e = EntryPoints::Defaults();
  EXPECT_EQ(e.OpenDatabaseList, &DbiOpenDatabaseList);
  EXPECT_EQ(e.GetNextRecord, &DbiGetNextRecord);
  EXPECT_EQ(e.CloseCursor, &DbiCloseCursor);
  EXPECT_EQ(e.GetDatabaseDesc, &DbiGetDatabaseDesc);
  EXPECT_EQ(e.RegisterCallBack, &DbiRegisterCallBack);
  EXPECT_EQ(e.Init, &TUInit);
  EXPECT_EQ(e.Exit, &TUExit);
  EXPECT_EQ(e.FillCURProps, &TUFillCURProps);
  EXPECT_EQ(e.VerifyTable, &TUVerifyTable);
  EXPECT_EQ(e.GetCRTblDescCount, &TUGetCRTblDescCount);
  EXPECT_EQ(e.FillCRTblDesc, &TUFillCRTblDesc);
  EXPECT_EQ(e.RebuildTable, &TURebuildTable);
}

TEST_F(EntryPointsTest, OneEntryCanBeReplacedAndRestored) {
  hTUSes h = 0;
  ASSERT_EQ(Engine().Init(&h), DBIERR_NONE);
  Engine().Exit = &FailingExit;
  EXPECT_EQ(Engine().Exit(h), DBIERR_WRITEERR);
  EXPECT_EQ(Engine().Init, &TUInit);  // the others are untouched
  RestoreEntryPoints();
  EXPECT_EQ(Engine().Exit, &TUExit);
  // FailingExit did not close the session, so the real function must still find it open.
  EXPECT_EQ(Engine().Exit(h), DBIERR_NONE);
}

}  // namespace
}  // namespace engine
