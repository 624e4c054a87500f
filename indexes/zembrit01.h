#pragma once
// The index-maintenance window, shown modally from the main window.
#include <QDialog>

class TfrmReindexar1 : public QDialog {
 public:
  explicit TfrmReindexar1(QWidget* parent = nullptr);
};

// The index-maintenance window, created hidden at start-up.
extern TfrmReindexar1* frmReindexar1;
