#pragma once
// The main window over a folder holding a sound keyed table made by the engine's writer, with
// every table-utility entry point traced: each call goes on to the engine's own function and
// is logged with its arguments and what the window showed at that moment.
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dbi.h"
#include "engine/session/entry_points.h"
#include "platform/box_seam.h"
#include "platform/screen_cursor.h"
#include "tests/engine/verify_fixture.h"
#include "tests/repair/main_window_fixture.h"

namespace repair::testing {

namespace fs = std::filesystem;
using engine::DBIResult;
using platform::TCursor;

// One table-utility call as the window made it.
struct TracedCall {
  std::string
      call;  // "exit", "init", "register", "unregister", "verify", "count", "fill", "rebuild"
  engine::hTUSes session = 0;  // the handle passed in ("init": the one written back)
  std::string location;
  std::vector<std::string> names;      // driver type and result-table names, in argument order
  std::vector<std::uint32_t> numbers;  // the zero values and other numeric arguments
  DBIResult status = 0;
  TCursor cursor = TCursor::crDefault;  // what the window showed during the call
  QString label;
  std::size_t boxesShown = 0;
};

struct Trace {
  std::vector<TracedCall> calls;
  std::uint16_t counts[7] = {};    // what the count call gave
  engine::CRTblDesc descAtFill{};  // the descriptor as the window handed it to the fill

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const TracedCall& c : calls) names.push_back(c.call);
    return names;
  }
  const TracedCall* Find(const std::string& call) const {
    for (const TracedCall& c : calls) {
      if (c.call == call) return &c;
    }
    return nullptr;
  }
};

inline Trace g_trace;

inline TracedCall Observed(std::string call, engine::hTUSes session, const char* location) {
  TracedCall c;
  c.call = std::move(call);
  c.session = session;
  if (location != nullptr) c.location = location;
  c.cursor = platform::Screen().Cursor();
  if (frmReindexar != nullptr) c.label = frmReindexar->lblReorganizar->text();
  if (platform::BoxSeam* seam = platform::BoxSeam::Active()) c.boxesShown = seam->Shown().size();
  return c;
}

inline DBIResult Logged(TracedCall c, DBIResult status) {
  c.status = status;
  g_trace.calls.push_back(std::move(c));
  return status;
}

inline DBIResult TracedInit(engine::hTUSes* session) {
  const DBIResult status = engine::TUInit(session);
  return Logged(Observed("init", *session, nullptr), status);
}
inline DBIResult TracedExit(engine::hTUSes session) {
  return Logged(Observed("exit", session, nullptr), engine::TUExit(session));
}
inline DBIResult TracedRegister(engine::hDBICur cursor, std::uint32_t type, std::uint32_t data,
                                std::uint16_t length, void* buffer,
                                engine::pfDBICallBack callback) {
  TracedCall c = Observed(callback != nullptr ? "register" : "unregister", 0, nullptr);
  return Logged(std::move(c),
                engine::DbiRegisterCallBack(cursor, type, data, length, buffer, callback));
}
inline DBIResult TracedVerify(engine::hTUSes session, const char* table, const char* driver,
                              const char* result, std::uint32_t o1, std::uint32_t o2,
                              std::int32_t* level) {
  TracedCall c = Observed("verify", session, table);
  c.names = {driver, result};
  c.numbers = {o1, o2};
  return Logged(std::move(c), engine::TUVerifyTable(session, table, driver, result, o1, o2, level));
}
inline DBIResult TracedCount(engine::hTUSes session, const char* table, std::uint16_t* a,
                             std::uint16_t* b, std::uint16_t* c3, std::uint16_t* d,
                             std::uint16_t* e, std::uint16_t* f, std::uint16_t* g) {
  const DBIResult status = engine::TUGetCRTblDescCount(session, table, a, b, c3, d, e, f, g);
  if (status == engine::DBIERR_NONE) {
    std::uint16_t* out[] = {a, b, c3, d, e, f, g};
    for (int i = 0; i < 7; ++i) g_trace.counts[i] = *out[i];
  }
  return Logged(Observed("count", session, table), status);
}
inline DBIResult TracedFill(engine::hTUSes session, engine::CRTblDesc* desc, const char* table,
                            std::uint32_t options) {
  std::memcpy(&g_trace.descAtFill, desc, sizeof *desc);
  TracedCall c = Observed("fill", session, table);
  c.numbers = {options};
  return Logged(std::move(c), engine::TUFillCRTblDesc(session, desc, table, options));
}
inline DBIResult TracedRebuild(engine::hTUSes session, const char* table, const char* driver,
                               const char* backup, const char* keyviol, const char* problem,
                               engine::CRTblDesc* desc) {
  TracedCall c = Observed("rebuild", session, table);
  c.names = {driver, backup, keyviol, problem};
  return Logged(std::move(c),
                engine::TURebuildTable(session, table, driver, backup, keyviol, problem, desc));
}

inline void TraceEntryPoints() {
  g_trace = Trace{};
  engine::EntryPoints& e = engine::Engine();
  e.Init = TracedInit;
  e.Exit = TracedExit;
  e.RegisterCallBack = TracedRegister;
  e.VerifyTable = TracedVerify;
  e.GetCRTblDescCount = TracedCount;
  e.FillCRTblDesc = TracedFill;
  e.RebuildTable = TracedRebuild;
}

class VerifyRebuildTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    dados_ = Folder("dados");
    privado_ = tmp_ / "privado";
    WriteConfig("[Engine]\nPRIVATE DIR=" + privado_ +
                "\n[Alias DADOS]\nTYPE=STANDARD\nPATH=" + dados_ + "\n");
    table_ = fs::path(dados_) / "ESTOQUE.DB";
    engine::testing::MakeSampleTable(table_);
    TraceEntryPoints();
  }

  // The window with the sample table located; the trace starts afresh.
  TfrmReindexar& Located() {
    MakeForm();
    PickAlias("DADOS");
    PickTable("ESTOQUE.DB");
    g_trace.calls.clear();
    boxes_.Clear();
    return *form_;
  }

  void ClickVerify() { form_->VerifyBtn->click(); }
  void ClickRebuild() { form_->RebuildBtn->click(); }

  // The window's state once a click is over, whatever its outcome.
  void ExpectAtRest() {
    EXPECT_EQ(platform::Screen().Cursor(), TCursor::crDefault);
    EXPECT_EQ(form_->lblReorganizar->text(), QStringLiteral("Reorganizar"));
  }
  // One standard error box (not a MessageDlg box, which is captioned "Erro") with this text.
  void ExpectOneStandardErrorBox(const std::string& text) {
    ASSERT_EQ(boxes_.Shown().size(), 1u);
    EXPECT_EQ(boxes_.Shown()[0].kind, platform::TMsgDlgType::mtError);
    EXPECT_NE(boxes_.Shown()[0].caption, QStringLiteral("Erro"));
    EXPECT_EQ(boxes_.Shown()[0].text.toStdString(), text);
  }

  std::string dados_;
  std::string privado_;
  fs::path table_;
};

inline const QString kRebuilt = QStringLiteral("Reorganizado com Sucesso.");
inline const QString kNotRebuilt = QStringLiteral("Não foi possível fazer a reorganização.");

}  // namespace repair::testing
