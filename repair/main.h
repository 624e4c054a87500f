#pragma once
// The main window: pick a Standard alias and one of its tables, see where the table lies and
// ten of its physical properties, and follow the table-utility work on four progress bars.
#include <QString>
#include <QWidget>
#include <string>

#include "engine/access/dbtables.h"
#include "repair/bde_util.h"
#include "forms/main_layout.h"

class TfrmReindexar : public QWidget, public Ui::TfrmReindexar {
 public:
  // Builds the window from its layout and makes Session1 active, which starts the engine;
  // raises EDBEngineError when the engine cannot be started. Then runs FormCreate, whose
  // errors go to the standard error box while the window is built all the same.
  explicit TfrmReindexar(QWidget* parent = nullptr);
  // Runs FormDestroy; its errors go to the standard error box.
  ~TfrmReindexar() override;

  engine::TSession Session1{"Session1"};

  // Event handlers.
  void FormCreate();
  void FormDestroy();
  void AliasComboChange();
  void TableComboChange();
  void ExitBtnClick();
  void BitBtn3Click();
  // Verification and rebuild of the located table by the table utility.
  void VerifyBtnClick();
  void RebuildBtnClick();

  void FillAliasList();
  void LocateTable();
  // Location is the table file's path as bytes; it is shown decoded and kept as it is.
  void SetTableLocation(const std::string& location);
  // The location TableLocEdit shows, as the bytes it was set with.
  std::string TableLocation() const;
  void ClearTableLocation();
  void ResetProgress();
  void ClearTableProps();
  void ShowTableProps();

 private:
  void ApplySystemColours();
  void ConnectHandlers();
  // The window's TBDEUtil; without one (a failed start) raises an error that says the action
  // cannot be done.
  TBDEUtil& RequireBDEUtil(const char* action) const;
  // Verifies, sizes, fills and rebuilds: steps of RebuildBtnClick while the callback is
  // registered.
  void RebuildLocatedTable(TBDEUtil& util, const std::string& location);

  TBDEUtil* FBDEUtil = nullptr;  // empty only when FormCreate did not complete
};

// The main window, read by ProgressCallBack.
extern TfrmReindexar* frmReindexar;
