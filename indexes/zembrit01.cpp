/*
 * Defines the index-maintenance dialog, which sets its title, and its initially null global
 * pointer.
 */
#include "indexes/zembrit01.h"

TfrmReindexar1* frmReindexar1 = nullptr;

TfrmReindexar1::TfrmReindexar1(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Reindexação"));
}
