// The main window's two actions on the located table: verification, with one sentence chosen
// by the level the table utility gives, and rebuild. Each starts a fresh table-utility session
// and keeps the progress callback registered while the table utility works.
#include <cstdint>
#include <string>

#include "engine/access/dbtables.h"
#include "platform/message_dlg.h"
#include "platform/screen_cursor.h"
#include "repair/main.h"
#include "repair/rebuild_descriptor.h"
#include "rtl/exceptions.h"
#include "rtl/try_finally.h"

namespace {

using platform::Screen;
using platform::TCursor;

// What the handlers hand to the table utility, exactly as written here.
constexpr const char* kDriverType = "PARADOX";
constexpr const char* kVerifyTable = "VERIFY.DB";
constexpr const char* kBackupTable = "Backup.Db";
constexpr const char* kKeyViolTable = "KEYVIOL.DB";
constexpr const char* kProblemTable = "PROBLEM.DB";

// The level is the table's condition as the verification reports it, not the call's status. Levels
// 0 to 4 have a sentence of their own; any other value, such as 5 or -1, gets the bare "Verificado
// com Sucesso."
QString VerifySentence(std::int32_t errorLevel) {
  switch (errorLevel) {
    case 0: return QStringLiteral("Verificado com Sucesso. Tabela não contém erros.");
    case 1: return QStringLiteral("Verificado com Sucesso. Verificação Completa.");
    case 2: return QStringLiteral("Verificado com Sucesso. Verificação não foi Completada.");
    case 3:
      return QStringLiteral("Verificado com Sucesso. Tabela deverá ser reorganizada manualmente.");
    case 4: return QStringLiteral("Verificado com Sucesso. Tabela não foi reorganizada");
    default: return QStringLiteral("Verificado com Sucesso.");
  }
}

// Closes the session the object holds and opens a fresh one in its place.
void ReopenSession(TBDEUtil& util) {
  // The old session is closed first because TUInit writes the new handle into the same TUSession
  // field, after which the old one could no longer be reached. If closing fails, Check raises and
  // TUInit is not called.
  engine::Check(tutil32::TUExit(util.TUSession));
  engine::Check(tutil32::TUInit(&util.TUSession));
}

// Gives two separate results: the returned status says whether the call worked, and errorLevel
// says what it found in the table. Both handlers go through here, so a rebuild verifies with the
// same arguments as a plain verification.
engine::DBIResult VerifyTable(TBDEUtil& util, const std::string& location,
                              std::int32_t& errorLevel) {
  return tutil32::TUVerifyTable(util.TUSession, location.c_str(), kDriverType, kVerifyTable, 0, 0,
                                &errorLevel);
}

}  // namespace

// The action is a Portuguese infinitive placed inside the message: "verificar" gives "Não é
// possível verificar a tabela: ...". Handlers call this before they touch the cursor or a label,
// so a raise here leaves nothing to restore.
TBDEUtil& TfrmReindexar::RequireBDEUtil(const char* action) const {
  if (FBDEUtil == nullptr) {
    throw rtl::Exception(std::string("Não é possível ") + action +
                         " a tabela: a sessão do utilitário de tabelas não foi aberta quando o "
                         "programa começou.");
  }
  return *FBDEUtil;
}

void TfrmReindexar::VerifyBtnClick() {
  TBDEUtil& util = RequireBDEUtil("verificar");
  Screen().SetCursor(TCursor::crHourGlass);
  // Two nested guards: the outer one restores the cursor even when ReopenSession raises, and the
  // inner one begins only once the callback is registered, so it is not unregistered without
  // having been registered.
  rtl::TryFinally(
      [&] {
        ResetProgress();
        const std::string location = TableLocation();
        ReopenSession(util);
        util.RegisterCallBack();
        rtl::TryFinally(
            [&] {
              std::int32_t errorLevel = 0;
              // The level is turned into a sentence only when the call itself succeeded; with
              // another status errorLevel may still be the initial 0, which would read as a table
              // without errors.
              if (VerifyTable(util, location, errorLevel) == engine::DBIERR_NONE) {
                MessageLB->setText(VerifySentence(errorLevel));
              }
            },
            [&] { util.UnregisterCallBack(); });
      },
      [] { Screen().SetCursor(TCursor::crDefault); });
}

void TfrmReindexar::RebuildBtnClick() {
  TBDEUtil& util = RequireBDEUtil("reorganizar");
  lblReorganizar->setText(QStringLiteral("Reorganizando, aguarde..."));
  Screen().SetCursor(TCursor::crHourGlass);
  rtl::TryFinally(
      [&] {
        ResetProgress();
        ReopenSession(util);
        const std::string location = TableLocation();
        util.RegisterCallBack();
        rtl::TryFinally([&] { RebuildLocatedTable(util, location); },
                        [&] { util.UnregisterCallBack(); });
      },
      [this] {
        // Runs on success, on an early return from RebuildLocatedTable and on an exception alike,
        // so the waiting text does not outlast the work.
        Screen().SetCursor(TCursor::crDefault);
        lblReorganizar->setText(QStringLiteral("Reorganizar"));
      });
}

void TfrmReindexar::RebuildLocatedTable(TBDEUtil& util, const std::string& location) {
  // Whatever level the table has, the rebuild goes on.
  std::int32_t errorLevel = 0;
  // Only a failed call stops the rebuild, by raising; the level is received but not consulted.
  engine::Check(VerifyTable(util, location, errorLevel));

  TRebuildCounts c;
  if (tutil32::TUGetCRTblDescCount(util.TUSession, location.c_str(), &c.fields, &c.indexes,
                                   &c.securityDescs, &c.validityChecks, &c.refIntegrityDescs,
                                   &c.optParams, &c.optData) != engine::DBIERR_NONE) {
    return;
  }
  // The counts must be known by now, since they size the blocks that TUFillCRTblDesc fills: 5
  // fields give a block of 5 × kFLDDescSize bytes, and a count of 0 gives a null pointer. A
  // location that is too long raises here, and the caller's guard still unregisters the callback.
  TRebuildDescriptor descriptor(location, c);
  rtl::TryFinally(
      [&] {
        if (tutil32::TUFillCRTblDesc(util.TUSession, descriptor.Desc(), location.c_str(), 0) !=
            engine::DBIERR_NONE) {
          platform::MessageDlg(QStringLiteral("Erro na estrutura do Arquivo."),
                               platform::TMsgDlgType::mtError, platform::mbOK);
          // Leaves only this lambda: the rebuild is skipped, and the blocks are still released.
          return;
        }
        // Takes the descriptor just filled, so its blocks have to stay allocated until this call
        // returns.
        const engine::DBIResult status =
            tutil32::TURebuildTable(util.TUSession, location.c_str(), kDriverType, kBackupTable,
                                    kKeyViolTable, kProblemTable, descriptor.Desc());
        MessageLB->setText(status == engine::DBIERR_NONE
                               ? QStringLiteral("Reorganizado com Sucesso.")
                               : QStringLiteral("Não foi possível fazer a reorganização."));
      },
      [&] { descriptor.Release(); });
}
