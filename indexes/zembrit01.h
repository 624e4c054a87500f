#pragma once
// The index-maintenance window, shown modally from the main window: the Standard aliases, the
// runs over every index of the selected one with their two result lists and counters, and the
// alias menu that opens the alias folder, saves the index definitions and writes the SQL index
// script.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "engine/access/table.h"
#include "forms/zembrit01_layout.h"
#include "indexes/reind02.h"
#include "platform/save_dialog.h"

struct IndexRun;

class TfrmReindexar1 : public QDialog, public Ui::TfrmReindexar1 {
 public:
  // The status bar's panels.
  enum Panel { kPanelDatabase = 0, kPanelChecked = 1, kPanelErrors = 2, kPanelRebuilt = 3 };

  explicit TfrmReindexar1(QWidget* parent = nullptr);

  // The table component of the checks, the rebuilds and the SQL export: closed, and with no
  // database, table or index name, until one of them sets it up.
  engine::TTable Table1;
  // The save dialog of "&Salva Índices" and "&Gera Indices SQL", as the layout stores it.
  platform::TSaveDialog SaveDialog1;

  // A run is active: set and cleared by the runs; the window does not close while it is set.
  bool FRunning = false;
  // The active run has been asked to stop.
  bool FCancel = false;

  void SetPanelText(int panel, const QString& text);
  QString PanelText(int panel) const;

  // The selected alias of dsDatabases, if any.
  std::optional<std::string> SelectedAlias() const;

  // Event handlers.
  void FormShow();
  void FormClose();
  void Sair1Click();
  void BitBtn1Click();
  void dsDatabasesClick();
  void dsDatabasesMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void Explorar1Click();
  void Salvandices1Click();
  void GeraIndicesSQL1Click();

  // The runs over every index of every table of the selected alias: "Verifica" checks each
  // index, "Corrige" rebuilds those whose check fails, "Reindexa" rebuilds them all.
  // "Cancela" stops a run before its next index.
  void btVerificaClick();
  void btCorrigeClick();
  void btReindexarClick();
  void btCancelaClick();

  // One index of a table: checked by opening Table1 on it in shared mode (an empty name: the
  // primary index), its entry in dsIndices ticked when the open succeeds; rebuilt by dropping
  // it (never the primary index) and adding it again from its definition, its entry in
  // dsReindexados ticked, `reindexed` raised and panel 3 set when the add succeeds. Both give
  // the outcome, show no message, and leave Table1 closed.
  bool CheckIndex(const std::string& aliasName, const std::string& tableName,
                  const std::string& indexName);
  bool RebuildIndex(const std::string& aliasName, const std::string& tableName,
                    const RIndices& index, int& reindexed);

  // Close requests. A request is carried out once the handler that made it has returned, by
  // the closing steps; while a run is active it is held until CarryOutCloseRequest is called
  // again after the run has ended, unless WithdrawCloseRequest drops it first.
  void Close();
  bool CloseRequested() const { return closeRequested_; }
  void WithdrawCloseRequest() { closeRequested_ = false; }
  void CarryOutCloseRequest();
  // Every way of closing the window other than a close request (the window manager's, say)
  // goes through the closing steps too.
  void reject() override;

  // Where the opening steps learn an alias's database type: the default session, unless a test
  // puts a stand-in here to make the session fail part-way through the list.
  std::function<std::string(const std::string&)> AliasDriverName;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ConnectHandlers();
  // Runs SaveDialog1 in the alias folder with the proposed name; the chosen file, or nothing
  // when the operator cancels. Before an existing file is named, asks whether to write over
  // it, and ends the action silently unless the answer is Yes.
  std::optional<std::string> ChooseFile(const std::string& alias, const QString& proposed);
  void ConnectRuns();
  void Run(const IndexRun& run);
  // The closing message of a run: " cancelada!" or " concluída!" after the operation's name.
  void ShowResult(const QString& operationName);

  bool closeRequested_ = false;
};

// The settings file "zembrit.ini": beside the engine configuration in use, since the program's
// folder is no place a user can write on Linux.
std::string SettingsFilePath();

// The index-maintenance window, created hidden at start-up.
extern TfrmReindexar1* frmReindexar1;
