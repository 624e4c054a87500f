// The runs "Verifica", "Corrige" and "Reindexa" over every index of every table of the
// selected alias, their closing message, "Cancela", and the holding of a close request made
// during a run until the run has ended.
#include <QListWidget>
#include <QPushButton>
#include <memory>
#include <vector>

#include "engine/access/dbtables.h"
#include "indexes/reind02.h"
#include "indexes/zembrit01.h"
#include "platform/error_box.h"
#include "platform/message_dlg.h"
#include "platform/native_names.h"
#include "platform/screen_cursor.h"
#include "rtl/exceptions.h"
#include "rtl/try_finally.h"

using platform::TMsgDlgType;

// The counters of one run, shown in panels 1 to 3 as they change.
struct RunCounters {
  TfrmReindexar1& window;
  int total = 0;
  int visited = 0;
  int errors = 0;
  int reindexed = 0;

  void RaiseVisited() {
    ++visited;
    window.SetPanelText(TfrmReindexar1::kPanelChecked, QStringLiteral("Verificados: %1/%2")
                                                            .arg(visited)
                                                            .arg(total));
  }
  void RaiseErrors() {
    ++errors;
    window.SetPanelText(TfrmReindexar1::kPanelErrors, QStringLiteral("Erros: %1").arg(errors));
  }
};

// What sets one run apart from the others: its texts, what it does with each index and
// whether it fills the right list.
struct IndexRun {
  const char* noAliasText;
  const char* confirmPrefix;  // ends with a blank
  const char* operationName;
  bool rebuilds;
  void (*perIndex)(TfrmReindexar1& window, const std::string& alias, const std::string& table,
                   const RIndices& index, RunCounters& counters);
};

namespace {

// Verifica: a failed check is an error.
void CheckOnly(TfrmReindexar1& w, const std::string& alias, const std::string& table,
               const RIndices& index, RunCounters& c) {
  if (!w.CheckIndex(alias, table, index.IndexName)) c.RaiseErrors();
}

// Corrige: a failed check is an error, and that index is rebuilt.
void CheckThenMend(TfrmReindexar1& w, const std::string& alias, const std::string& table,
                   const RIndices& index, RunCounters& c) {
  if (w.CheckIndex(alias, table, index.IndexName)) return;
  c.RaiseErrors();
  w.RebuildIndex(alias, table, index, c.reindexed);
}

// Reindexa: every index is rebuilt; a failed rebuild is an error.
void CheckThenRebuild(TfrmReindexar1& w, const std::string& alias, const std::string& table,
                      const RIndices& index, RunCounters& c) {
  w.CheckIndex(alias, table, index.IndexName);
  if (!w.RebuildIndex(alias, table, index, c.reindexed)) c.RaiseErrors();
}

constexpr IndexRun kVerifica{"Selecione um 'database' para verificação dos índices",
                             "Confirma verificação dos índices de ", "Verificação", false,
                             &CheckOnly};
constexpr IndexRun kCorrige{"Selecione um 'database' para correção dos índices",
                            "Confirma correção dos índices de ", "Correção", true,
                            &CheckThenMend};
constexpr IndexRun kReindexa{"Selecione um 'database' para reindexação completa",
                             "Confirma Reindexação Completa de ", "Reindexação", true,
                             &CheckThenRebuild};

}  // namespace

void TfrmReindexar1::ConnectRuns() {
  // Every button of the window withdraws a pending close request when clicked; one made during
  // a run is carried out once the run's handler has returned, after its closing message or its
  // error box.
  const auto wire = [this](QPushButton* button, void (TfrmReindexar1::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] {
      WithdrawCloseRequest();
      platform::RunGuarded([this, handler] { (this->*handler)(); });
      CarryOutCloseRequest();
    });
  };
  wire(btVerifica, &TfrmReindexar1::btVerificaClick);
  wire(btCorrige, &TfrmReindexar1::btCorrigeClick);
  wire(btReindexar, &TfrmReindexar1::btReindexarClick);
  wire(btCancela, &TfrmReindexar1::btCancelaClick);
}

void TfrmReindexar1::btVerificaClick() { Run(kVerifica); }
void TfrmReindexar1::btCorrigeClick() { Run(kCorrige); }
void TfrmReindexar1::btReindexarClick() { Run(kReindexa); }

void TfrmReindexar1::btCancelaClick() { FCancel = true; }

void TfrmReindexar1::ShowResult(const QString& operationName) {
  if (FCancel) {
    platform::MessageDlg(operationName + QStringLiteral(" cancelada!"), TMsgDlgType::mtWarning,
                         platform::mbOK);
  } else {
    platform::MessageDlg(operationName + QStringLiteral(" concluída!"),
                         TMsgDlgType::mtInformation, platform::mbOK);
  }
}

void TfrmReindexar1::Run(const IndexRun& run) {
  if (FRunning) rtl::Abort();
  const std::optional<std::string> selected = SelectedAlias();
  if (!selected) {
    platform::MessageDlg(QString::fromUtf8(run.noAliasText), TMsgDlgType::mtInformation,
                         platform::mbOK);
    rtl::Abort();
  }
  // The run's own copy: selecting another alias meanwhile changes nothing in it.
  const std::string alias = *selected;
  const QString question = QString::fromUtf8(run.confirmPrefix) + '"' +
                           platform::ShownText(alias) + QStringLiteral("\" ?");
  if (platform::MessageDlg(question, TMsgDlgType::mtConfirmation, platform::mbYes | platform::mbNo) !=
      platform::mrYes) {
    rtl::Abort();
  }

  FCancel = false;
  FRunning = true;
  platform::Screen().SetCursor(platform::TCursor::crHourGlass);
  btCancela->setVisible(true);
  std::unique_ptr<std::vector<std::string>> tables;
  std::unique_ptr<TIndices> indices;
  const auto endSteps = [&] {
    indices.reset();
    tables.reset();
    platform::Screen().SetCursor(platform::TCursor::crDefault);
  };
  try {
    RunCounters counters{*this};
    counters.total = CountIndexes(alias);
    dsIndices->clear();
    dsReindexados->clear();
    SetPanelText(kPanelChecked, QStringLiteral("Verificados: 0/%1").arg(counters.total));
    SetPanelText(kPanelErrors, QStringLiteral("Erros: 0"));
    SetPanelText(kPanelRebuilt, QStringLiteral("Reindexados: 0"));

    tables = std::make_unique<std::vector<std::string>>();
    engine::Session().GetTableNames(alias, "*", true, false, *tables);
    indices = std::make_unique<TIndices>();
    for (const std::string& table : *tables) {
      rtl::TryFinally(
          [&] {
            indices->Load(alias, table);
            const int count = indices->Count();
            for (int i = 0; i < count; ++i) {
              if (FCancel) break;
              counters.RaiseVisited();
              run.perIndex(*this, alias, table, *indices->GetItem(i), counters);
            }
          },
          [&] { indices->Clear(); });
      if (FCancel) break;
    }
  } catch (...) {
    // The window is left idle and closable before the error reaches its box.
    endSteps();
    btCancela->setVisible(false);
    FRunning = false;
    throw;
  }
  endSteps();
  dsIndices->repaint();
  if (run.rebuilds) dsReindexados->repaint();
  btCancela->setVisible(false);
  // The closing message shows while the run still holds the window.
  rtl::TryFinally([&] { ShowResult(QString::fromUtf8(run.operationName)); },
                  [&] { FRunning = false; });
}
