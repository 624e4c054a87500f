#include "repair/main.h"

#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/session/config.h"
#include "engine/session/entry_points.h"
#include "forms/glyphs.h"
#include "indexes/zembrit01.h"
#include "platform/combo_items.h"
#include "platform/error_box.h"
#include "platform/native_names.h"
#include "platform/window_placement.h"

// The destructor clears this for the window it points to, and ProgressCallBack moves no bar while
// it is null.
TfrmReindexar* frmReindexar = nullptr;

namespace {

// The height of an item in the drop-down lists of aliases and tables.
constexpr int kListItemHeight = 13;

// The text of a zero-terminated field of an engine record, up to its first zero byte.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  // strnlen stops at N, so a field with no zero byte yields its N characters and nothing past
  // them.
  return std::string(field, ::strnlen(field, N));
}

// Works on a copy of the widget's palette, so the other colour roles stay as they are.
void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

}  // namespace

TfrmReindexar::TfrmReindexar(QWidget* parent) : QWidget(parent) {
  forms::InitGlyphs();
  setupUi(this);
  // A fixed single border with a caption and no border icons.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(size());
  ApplySystemColours();
  platform::SetItemHeight(AliasCombo, kListItemHeight);
  platform::SetItemHeight(TableCombo, kListItemHeight);
  platform::CentreOnScreenWhenShown(this);
  // The window opens with the focus on "Sair", the first in its tab order.
  ExitBtn->setFocus();
  // The layout holds Session1 active: the engine starts while the window is built.
  Session1.SetActive(true);
  ConnectHandlers();
  platform::RunGuarded([this] { FormCreate(); });
}

TfrmReindexar::~TfrmReindexar() {
  // An exception leaving a destructor would end the program, and closing the session can raise.
  platform::RunGuarded([this] { FormDestroy(); });
  // Destroying some other window of this class leaves the published pointer alone.
  if (frmReindexar == this) frmReindexar = nullptr;
}

void TfrmReindexar::ApplySystemColours() {
  // The group boxes take the system's button face, and the location its group box's colour.
  const QColor buttonFace = QGuiApplication::palette().color(QPalette::Button);
  for (QWidget* box : {static_cast<QWidget*>(GroupBox2), static_cast<QWidget*>(GroupBox3)}) {
    SetColour(box, QPalette::Window, buttonFace);
  }
  SetColour(TableLocEdit, QPalette::Base, buttonFace);
}

// The handlers raise on engine errors, and Qt does not support exceptions passing through its
// signal dispatch, so each one is connected through Guarded.
void TfrmReindexar::ConnectHandlers() {
  // A pick by the operator, not a change of the list by the program, runs the handlers.
  connect(AliasCombo, &QComboBox::activated, this,
          platform::Guarded(this, &TfrmReindexar::AliasComboChange));
  connect(TableCombo, &QComboBox::activated, this,
          platform::Guarded(this, &TfrmReindexar::TableComboChange));
  connect(ExitBtn, &QPushButton::clicked, this,
          platform::Guarded(this, &TfrmReindexar::ExitBtnClick));
  connect(BitBtn3, &QPushButton::clicked, this,
          platform::Guarded(this, &TfrmReindexar::BitBtn3Click));
  connect(VerifyBtn, &QPushButton::clicked, this,
          platform::Guarded(this, &TfrmReindexar::VerifyBtnClick));
  connect(RebuildBtn, &QPushButton::clicked, this,
          platform::Guarded(this, &TfrmReindexar::RebuildBtnClick));
}

// The session comes last: if listing the aliases raises, FBDEUtil stays null and RequireBDEUtil
// later refuses to verify or rebuild.
void TfrmReindexar::FormCreate() {
  Session1.SetActive(true);
  FillAliasList();
  FBDEUtil = TBDEUtil::Create();
}

void TfrmReindexar::FormDestroy() {
  if (FBDEUtil == nullptr) return;
  // The member is emptied before Destroy runs, so it never points to a released object even when
  // closing raises.
  std::exchange(FBDEUtil, nullptr)->Destroy();
}

void TfrmReindexar::FillAliasList() {
  AliasCombo->clear();
  engine::hDBICur cursor = 0;
  engine::Check(engine::Engine().OpenDatabaseList(&cursor));
  engine::DBDesc desc{};
  while (engine::Engine().GetNextRecord(cursor, engine::dbiNOLOCK, &desc, nullptr) ==
         engine::DBIERR_NONE) {
    if (FieldText(desc.szDbType) == engine::kStandardType) {
      platform::AddName(AliasCombo, FieldText(desc.szName));
    }
    desc = engine::DBDesc{};
  }
  AliasCombo->setCurrentIndex(-1);
  engine::Check(engine::Engine().CloseCursor(&cursor));
}

void TfrmReindexar::AliasComboChange() {
  const std::string alias = platform::SelectedName(AliasCombo);
  TableCombo->clear();
  std::vector<std::string> tables;
  Session1.GetTableNames(alias, "*.*", true, false, tables);
  for (const std::string& table : tables) platform::AddName(TableCombo, table);
  TableCombo->setCurrentIndex(-1);
  ResetProgress();
  ClearTableProps();
  ClearTableLocation();
}

void TfrmReindexar::TableComboChange() { LocateTable(); }

void TfrmReindexar::LocateTable() {
  const std::string alias = platform::SelectedName(AliasCombo);
  const std::string table = platform::SelectedName(TableCombo);
  engine::DBDesc desc{};
  engine::Check(engine::Engine().GetDatabaseDesc(alias.c_str(), &desc));
  // The folder as the engine gives it, one separator and the table name: nothing trimmed.
  SetTableLocation(FieldText(desc.szPhyName) + QDir::separator().toLatin1() + table);
  ResetProgress();
  ShowTableProps();
}

void TfrmReindexar::SetTableLocation(const std::string& location) {
  platform::SetName(TableLocEdit, location);
  TableLocEdit->setCursorPosition(0);  // a long location shows from its beginning
  VerifyBtn->setEnabled(true);
  RebuildBtn->setEnabled(true);
}

std::string TfrmReindexar::TableLocation() const { return platform::NameOf(TableLocEdit); }

void TfrmReindexar::ClearTableLocation() {
  platform::SetName(TableLocEdit, {});
  VerifyBtn->setEnabled(false);
  RebuildBtn->setEnabled(false);
}

void TfrmReindexar::ResetProgress() {
  MessageLB->setText(QString());
  for (platform::TProgressBar* bar : {PBHeader, PBIndexes, PBData, PBRebuild}) bar->SetPosition(0);
}

void TfrmReindexar::ClearTableProps() {
  for (QLabel* value : {FieldsLB, RecSizeLB, IndexLB, ValidLB, RefLB, RestructLB, AuxPassLB,
                        CodePageLB, BlockSizeLB, TabLvlLB}) {
    value->setText(QStringLiteral("0"));
  }
}

void TfrmReindexar::ShowTableProps() {
  const std::string location = TableLocation();
  // Values that cannot be read show as "0": the values of the table shown before must not
  // stand beside this table's location.
  if (FBDEUtil == nullptr || !FBDEUtil->GetTableProps(location)) {
    ClearTableProps();
    return;
  }
  const engine::CURProps& props = FBDEUtil->TableProps;
  // The record is byte-packed: its fields are copied out, never bound to references.
  struct Shown {
    QLabel* label;
    unsigned value;
  };
  const Shown shown[] = {
      {FieldsLB, props.iFields},       {RecSizeLB, props.iRecBufSize},
      {IndexLB, props.iIndexes},       {ValidLB, props.iValChecks},
      {RefLB, props.iRefIntChecks},    {RestructLB, props.iRestrVersion},
      {AuxPassLB, props.iPasswords},   {CodePageLB, props.iCodePage},
      {BlockSizeLB, props.iBlockSize}, {TabLvlLB, props.iTblLevel},
  };
  for (const auto& [label, value] : shown) label->setText(QString::number(value));
}

void TfrmReindexar::ExitBtnClick() { close(); }

void TfrmReindexar::BitBtn3Click() {
  // exec() returns only when the dialog closes; with no dialog the click does nothing.
  if (frmReindexar1 != nullptr) frmReindexar1->exec();
}
