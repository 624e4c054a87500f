// The table-utility session holder and the progress callback that moves the main window's bars.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "engine/dbi.h"
#include "engine/session/entry_points.h"
#include "engine/progress.h"
#include "tests/repair/main_window_fixture.h"

namespace repair::testing {
namespace {

using engine::DBIResult;

// Follows the table-utility session from Create to Destroy and the progress reports from the
// engine to the main window's bars. Tests swap single functions in the table that engine::Engine()
// returns, either to refuse a call or to record its arguments, and otherwise run the real engine
// on a small table. The callback is tested both through a registration and by direct calls with
// hand-built records. It finds the window through the global frmReindexar, so tests that expect a
// bar to move build the form first.
class BDEUtilTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    dados_ = Folder("dados");
    WriteTable(dados_ + "/CLIENTES.DB", 4);
    ConfigureAlias("DADOS", dados_);
  }
  std::string Location() const { return dados_ + "/CLIENTES.DB"; }
  std::string dados_;
};

TEST_F(BDEUtilTest, CreateOpensASessionTheEngineKnowsAndDestroyClosesIt) {
  TBDEUtil* util = TBDEUtil::Create();
  // The handle is copied out because Destroy releases the object, and the closed session is
  // queried afterwards.
  const engine::hTUSes session = util->TUSession;
  engine::CURProps props{};
  EXPECT_EQ(engine::TUFillCURProps(session, Location().c_str(), &props), engine::DBIERR_NONE);
  util->Destroy();
  EXPECT_EQ(engine::TUFillCURProps(session, Location().c_str(), &props),
            engine::DBIERR_INVALIDHNDL);
}

DBIResult RefuseInit(engine::hTUSes*) { return engine::DBIERR_TOOMANYSESSIONS; }
// Closes the real session before reporting failure, so the refused close leaves no session open
// behind it.
DBIResult RefuseExit(engine::hTUSes session) {
  engine::TUExit(session);
  return engine::DBIERR_INVALIDHNDL;
}

TEST_F(BDEUtilTest, ARefusedOpenOrCloseRaisesTheEnginesError) {
  engine::Engine().Init = RefuseInit;
  try {
    TBDEUtil::Create();
    ADD_FAILURE() << "Create did not raise";
  } catch (const engine::EDBEngineError& error) {
    EXPECT_EQ(error.ErrorCode(), engine::DBIERR_TOOMANYSESSIONS);
  }
  // Puts the real Init back; without this the next Create would be refused too and the close could
  // not be tested.
  engine::RestoreEntryPoints();

  engine::Engine().Exit = RefuseExit;
  TBDEUtil* util = TBDEUtil::Create();
  try {
    util->Destroy();  // releases the object all the same
    ADD_FAILURE() << "Destroy did not raise";
  } catch (const engine::EDBEngineError& error) {
    EXPECT_EQ(error.ErrorCode(), engine::DBIERR_INVALIDHNDL);
  }
}

// Writes one field and then fails, to show that a failed read neither clears nor restores the
// record.
DBIResult PartlyFill(engine::hTUSes, const char*, engine::CURProps* props) {
  props->iFields = 9;
  return engine::DBIERR_HEADERCORRUPT;
}

TEST_F(BDEUtilTest, GetTablePropsIsTrueOnlyWhenTheEngineReadTheTable) {
  TBDEUtil* util = TBDEUtil::Create();
  EXPECT_TRUE(util->GetTableProps(Location()));
  // The unary plus gives the macro a promoted value rather than a reference to the record's field.
  EXPECT_EQ(+util->TableProps.iFields, 3);
  EXPECT_EQ(+util->TableProps.iTblLevel, 7);
  EXPECT_STREQ(util->TableProps.szName, Location().c_str());

  // A table that does not exist is reported as false, without an exception.
  EXPECT_NO_THROW(EXPECT_FALSE(util->GetTableProps(dados_ + "/NAOHA.DB")));
  // What the engine left in the record stays there.
  engine::Engine().FillCURProps = PartlyFill;
  EXPECT_FALSE(util->GetTableProps(Location()));
  // The 9 comes from the failed read, while the level 7 is still that of the first successful one.
  EXPECT_EQ(+util->TableProps.iFields, 9);
  EXPECT_EQ(+util->TableProps.iTblLevel, 7);
  util->Destroy();
}

struct Registration {
  int calls = 0;
  engine::hDBICur cursor;
  std::uint32_t type;
  std::uint32_t clientData;
  std::uint16_t length;
  void* buffer;
  engine::pfDBICallBack callback;
};
Registration g_registration;

// Only notes the arguments and never passes them on, so nothing is registered with the engine in
// that test. The new count is worked out from the old record before the assignment replaces it.
DBIResult RecordRegistration(engine::hDBICur cursor, std::uint32_t type, std::uint32_t clientData,
                             std::uint16_t length, void* buffer, engine::pfDBICallBack callback) {
  g_registration = {g_registration.calls + 1, cursor, type, clientData, length, buffer, callback};
  return engine::DBIERR_NONE;
}
DBIResult RefuseRegistration(engine::hDBICur, std::uint32_t, std::uint32_t, std::uint16_t, void*,
                             engine::pfDBICallBack) {
  return engine::DBIERR_INVALIDPARAM;
}

TEST_F(BDEUtilTest, TheCallbackIsRegisteredForGeneralProgressIntoTheProgressRecord) {
  TBDEUtil* util = TBDEUtil::Create();
  // The record is global, so it is cleared before calls are counted.
  g_registration = {};
  engine::Engine().RegisterCallBack = RecordRegistration;
  util->RegisterCallBack();
  EXPECT_EQ(g_registration.calls, 1);
  EXPECT_EQ(g_registration.cursor, 0u);
  EXPECT_EQ(g_registration.type, 23u);
  EXPECT_EQ(g_registration.clientData, 0u);
  EXPECT_EQ(g_registration.length, 268);
  EXPECT_EQ(g_registration.buffer, &util->ProgressInfo);
  EXPECT_EQ(g_registration.callback, &ProgressCallBack);

  util->UnregisterCallBack();
  EXPECT_EQ(g_registration.calls, 2);
  EXPECT_EQ(g_registration.type, 23u);
  EXPECT_EQ(g_registration.length, 268);
  EXPECT_EQ(g_registration.buffer, &util->ProgressInfo);
  // Unregistering is the same call with the same type, length and buffer, but with a null
  // callback.
  EXPECT_EQ(g_registration.callback, nullptr);

  engine::Engine().RegisterCallBack = RefuseRegistration;
  // Both directions must raise on a refusal; a caller cannot take a failed unregistering for a
  // done one.
  EXPECT_THROW(util->RegisterCallBack(), engine::EDBEngineError);
  EXPECT_THROW(util->UnregisterCallBack(), engine::EDBEngineError);
  util->Destroy();
}

TEST_F(BDEUtilTest, WhileRegisteredTheEnginesReportsMoveTheMainWindowsBars) {
  TfrmReindexar& form = MakeForm();
  TBDEUtil* util = TBDEUtil::Create();
  util->RegisterCallBack();
  EXPECT_EQ(engine::ReportProgress(engine::kPhaseData, 55), engine::cbrUSEDEF);
  EXPECT_EQ(form.PBData->Position(), 55);
  // The report also lands in the object's own ProgressInfo, the buffer given at registration, so
  // the object must live as long as the callback is registered.
  EXPECT_EQ(+util->ProgressInfo.PercentDone, 55);
  EXPECT_EQ(+util->ProgressInfo.Phase, engine::kPhaseData);
  engine::ReportProgress(engine::kPhaseRebuild, 100);
  EXPECT_EQ(form.PBRebuild->Position(), 100);

  util->UnregisterCallBack();
  engine::ReportProgress(engine::kPhaseData, 90);
  // The report of 90 came after unregistering, so the bar keeps the 55 it had.
  EXPECT_EQ(form.PBData->Position(), 55);
  util->Destroy();
}

// A progress record as the engine writes it.
std::array<std::uint8_t, 268> Record(std::uint8_t phase, std::uint16_t percent) {
  std::array<std::uint8_t, 268> record{};
  // The percentage takes the first two bytes, low byte first: 150 is stored as 0x96, 0x00 and
  // 65535 as 0xFF, 0xFF. The phase sits far behind it at byte 263, and the rest stays zero.
  record[0] = static_cast<std::uint8_t>(percent & 0xFF);
  record[1] = static_cast<std::uint8_t>(percent >> 8);
  record[263] = phase;
  return record;
}

TEST_F(BDEUtilTest, ProgressCallBackMovesTheBarOfThePhaseToThePercentGiven) {
  TfrmReindexar& form = MakeForm();
  platform::TProgressBar* const bars[] = {form.PBHeader, form.PBIndexes, form.PBData,
                                          form.PBRebuild};
  struct Report {
    std::uint32_t type;
    std::uint8_t phase;
    std::uint16_t percent;
    std::array<int, 4> after;  // the four bars' positions afterwards
  };
  // The rows run in order against one window, so each `after` builds on the row before. A report
  // that must move nothing repeats the previous positions; a new row in the middle changes what
  // the later ones should expect.
  const Report reports[] = {
      {23, 0, 40, {40, 0, 0, 0}},
      {23, 1, 65535, {40, 65535, 0, 0}},  // all bits set: unsigned, never -1
      {23, 2, 150, {40, 65535, 150, 0}},  // beyond the bar's range, handed over as it is
      {23, 8, 100, {40, 65535, 150, 100}},
      {23, 2, 20, {40, 65535, 20, 100}},  // a lower later value moves the bar back
      {23, 3, 77, {40, 65535, 20, 100}},  // phases without a bar
      {23, 7, 77, {40, 65535, 20, 100}},
      {23, 9, 77, {40, 65535, 20, 100}},
      {23, 255, 77, {40, 65535, 20, 100}},
      {22, 0, 99, {40, 65535, 20, 100}},  // another callback type
      {24, 8, 99, {40, 65535, 20, 100}},
      {23, 0, 0, {0, 65535, 20, 100}},
  };
  for (const Report& r : reports) {
    auto record = Record(r.phase, r.percent);
    const auto before = record;
    // The client data is an arbitrary number, and the expected results do not depend on it.
    EXPECT_EQ(ProgressCallBack(r.type, 12345, record.data()), engine::cbrUSEDEF);
    EXPECT_EQ(record, before) << "the record is only read";
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(bars[i]->Position(), r.after[i])
          << "type " << r.type << " phase " << int(r.phase) << " bar " << i;
    }
  }
  // Position() returns the number handed over, even 65535, while value() is held within the bar's
  // range. For 20 the two agree.
  EXPECT_EQ(form.PBData->value(), 20);
  EXPECT_EQ(form.PBIndexes->value(), 100);  // 65535 shows as a full bar
}

TEST_F(BDEUtilTest, ProgressCallBackWithoutAMainWindowMovesNothing) {
  auto record = Record(0, 50);
  // With the global null the callback has no bar to move, but it must still give the engine its
  // usual answer.
  frmReindexar = nullptr;
  EXPECT_EQ(ProgressCallBack(23, 0, record.data()), engine::cbrUSEDEF);
}

}  // namespace
}  // namespace repair::testing
