// What the verification and the rebuild do when the engine refuses the session, the callback
// or its removal, and when the window has no table-utility session at all.
#include <gtest/gtest.h>

#include <functional>

#include "tests/repair/verify_rebuild_fixture.h"

namespace repair::testing {
namespace {

// The status the refusing functions below return in place of the engine's own. The tests build the
// expected box text from the same value, so a box raised for another error would not match.
constexpr DBIResult kRefused = engine::DBIERR_NOTSUPPORTED;

// Logs the call without passing it on to the engine, so the session opened with the window is not
// closed here.
DBIResult RefusingExit(engine::hTUSes session) {
  return Logged(Observed("exit", session, nullptr), kRefused);
}
// Leaves the caller's handle unwritten and logs 0 for the session, since no handle exists to
// report.
DBIResult RefusingInit(engine::hTUSes*) { return Logged(Observed("init", 0, nullptr), kRefused); }
DBIResult RefusingRegister(engine::hDBICur cursor, std::uint32_t type, std::uint32_t data,
                           std::uint16_t length, void* buffer, engine::pfDBICallBack callback) {
  // A null callback means a removal, which still goes through and is logged as "unregister". A
  // removal attempted after a refused registration would therefore show up as an extra call in the
  // trace.
  if (callback == nullptr) return TracedRegister(cursor, type, data, length, buffer, callback);
  return Logged(Observed("register", 0, nullptr), kRefused);
}
// Removes the callback but reports a failure.
DBIResult RefusingUnregister(engine::hDBICur cursor, std::uint32_t type, std::uint32_t data,
                             std::uint16_t length, void* buffer, engine::pfDBICallBack callback) {
  const DBIResult status = TracedRegister(cursor, type, data, length, buffer, callback);
  if (callback != nullptr) return status;
  // TracedRegister has just appended this call with the engine's real status, so the last entry is
  // the one to correct to match what the window receives.
  g_trace.calls.back().status = kRefused;
  return kRefused;
}

enum class Handler { Verify, Rebuild };

struct RefusalCase {
  const char* name;
  Handler handler;
  // Swaps one entry point. It runs after the window is built, so the session opened at
  // construction is not affected.
  std::function<void()> refuse;
  bool removeTable;  // the verification itself fails too
  // The exact expected trace, in order; it ends where the handler gives up.
  std::vector<std::string> calls;
  const char* sentence;  // in the message line afterwards
};

class RefusalTest : public VerifyRebuildTest, public ::testing::WithParamInterface<RefusalCase> {};

// Order matters: Located builds the window and empties the trace and the boxes, and only then are
// the table removed and the entry point swapped. What is checked afterwards comes from the click
// alone.
TEST_P(RefusalTest, TheEnginesMessageReachesTheErrorBoxAfterTheCleanUp) {
  const RefusalCase& c = GetParam();
  Located();
  if (c.removeTable) fs::remove(table_);
  c.refuse();
  Dirty();
  if (c.handler == Handler::Verify) {
    ClickVerify();
  } else {
    ClickRebuild();
  }
  // An ASSERT inside this helper leaves only the helper, so the checks below still run when the
  // box is wrong.
  ExpectOneStandardErrorBox(engine::EDBEngineError(kRefused).what());
  EXPECT_EQ(g_trace.Names(), c.calls);
  EXPECT_EQ(form_->MessageLB->text(), QString::fromUtf8(c.sentence));
  ExpectAtRest();
}

// A click first closes the session held since construction and opens a new one. The rebuild runs
// the same start and verification before its own three calls.
const std::vector<std::string> kVerifyCalls = {"exit", "init", "register", "verify", "unregister"};
const std::vector<std::string> kRebuildCalls = {"exit",  "init", "register", "verify",
                                                "count", "fill", "rebuild",  "unregister"};

// Refusals up to the registration stop the click early with an empty message line. A refused
// removal comes after the work: rebuild_unregister logs all eight calls and keeps its success
// sentence, yet one error box still appears.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(RefusalCase{"verify_close",
                                  Handler::Verify,
                                  [] { engine::Engine().Exit = RefusingExit; },
                                  false,
                                  {"exit"},
                                  ""},
                      RefusalCase{"verify_open",
                                  Handler::Verify,
                                  [] { engine::Engine().Init = RefusingInit; },
                                  false,
                                  {"exit", "init"},
                                  ""},
                      RefusalCase{"verify_register",
                                  Handler::Verify,
                                  [] { engine::Engine().RegisterCallBack = RefusingRegister; },
                                  false,
                                  {"exit", "init", "register"},
                                  ""},
                      RefusalCase{"verify_unregister", Handler::Verify,
                                  [] { engine::Engine().RegisterCallBack = RefusingUnregister; },
                                  false, kVerifyCalls,
                                  "Verificado com Sucesso. Tabela não contém erros."},
                      RefusalCase{"rebuild_close",
                                  Handler::Rebuild,
                                  [] { engine::Engine().Exit = RefusingExit; },
                                  false,
                                  {"exit"},
                                  ""},
                      RefusalCase{"rebuild_open",
                                  Handler::Rebuild,
                                  [] { engine::Engine().Init = RefusingInit; },
                                  false,
                                  {"exit", "init"},
                                  ""},
                      RefusalCase{"rebuild_register",
                                  Handler::Rebuild,
                                  [] { engine::Engine().RegisterCallBack = RefusingRegister; },
                                  false,
                                  {"exit", "init", "register"},
                                  ""},
                      RefusalCase{"rebuild_unregister", Handler::Rebuild,
                                  [] { engine::Engine().RegisterCallBack = RefusingUnregister; },
                                  false, kRebuildCalls, "Reorganizado com Sucesso."},
                      // The failed verification's error is replaced by the removal's.
                      RefusalCase{"rebuild_verify_then_unregister", Handler::Rebuild,
                                  [] { engine::Engine().RegisterCallBack = RefusingUnregister; },
                                  true, kVerifyCalls, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class WithoutSessionTest : public VerifyRebuildTest,
                           public ::testing::WithParamInterface<Handler> {};

// Runs once for each button.
TEST_P(WithoutSessionTest, EachButtonShowsWhyItCannotWorkAndDoesNothingElse) {
  // The session cannot be opened when the window is built: the window holds no TBDEUtil.
  engine::Engine().Init = RefusingInit;
  MakeForm();
  // Puts the working, tracing Init back over RefusingInit. A click that tried to open a session
  // now would succeed and be logged, so the empty trace below proves it did not try.
  TraceEntryPoints();
  PickAlias("DADOS");
  PickTable("ESTOQUE.DB");
  // Qt ignores click() on a disabled button, so a disabled one would make the rest of the test
  // meaningless.
  ASSERT_TRUE(form_->VerifyBtn->isEnabled());
  // Drops what building the window and picking the table may have shown, so the single box
  // expected below belongs to the click.
  boxes_.Clear();
  g_trace.calls.clear();
  Dirty();
  // Taken after Dirty, so a click that cleared or reset anything State captures would make the two
  // differ.
  const WindowState before = State();

  const bool verify = GetParam() == Handler::Verify;
  verify ? ClickVerify() : ClickRebuild();
  ExpectOneStandardErrorBox(std::string("Não é possível ") +
                            (verify ? "verificar" : "reorganizar") +
                            " a tabela: a sessão do utilitário de tabelas não foi aberta quando o "
                            "programa começou.");
  // Not even "exit" is called, unlike in the refusal cases, where it comes first.
  EXPECT_TRUE(g_trace.calls.empty());
  EXPECT_EQ(State(), before);
  ExpectAtRest();
}

INSTANTIATE_TEST_SUITE_P(Buttons, WithoutSessionTest,
                         ::testing::Values(Handler::Verify, Handler::Rebuild),
                         [](const auto& info) {
                           return info.param == Handler::Verify ? "Verify" : "Rebuild";
                         });

}  // namespace
}  // namespace repair::testing
