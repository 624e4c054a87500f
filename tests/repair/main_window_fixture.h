/*
 * Gives tests a main window working on real files: they write tables and an alias configuration,
 * build the window, act on its combo boxes as a user would and compare what it shows. The
 * configuration must be written before MakeForm, since the window reads the aliases while it is
 * constructed. form_ owns the window and the global frmReindexar merely points at it, so MakeForm
 * and CloseForm change the two together. State gathers the visible contents into one value, which
 * lets a test compare a snapshot taken before an action with one taken after it.
 */
#pragma once
// A main window over an engine configuration and tables written by the engine's own writer in
// a temporary folder; message boxes are recorded, not shown.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>
#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/paradox/table_writer.h"
#include "indexes/zembrit01.h"
#include "platform/box_seam.h"
#include "repair/main.h"
#include "tests/engine/engine_fixture.h"
#include "tests/platform/modal_answer.h"

namespace repair::testing {

// Writes a keyed table of `records` rows: a 10-character code, a quantity and a price.
inline void WriteTable(const std::string& path, int records = 3, int level = 7,
                       unsigned blockSizeKB = 2) {
  using engine::paradox::FieldType;
  engine::paradox::TableSpec spec;
  spec.level = level;
  spec.blockSizeKB = blockSizeKB;
  spec.keyFieldCount = 1;
  spec.fields = {engine::paradox::MakeField("Codigo", FieldType::Alpha, 10),
                 engine::paradox::MakeField("Qtd", FieldType::Short),
                 engine::paradox::MakeField("Preco", FieldType::Number)};
  engine::paradox::TableWriter writer;
  // A failed assertion returns from WriteTable but does not stop the calling test.
  ASSERT_EQ(writer.Create(path, spec), engine::DBIERR_NONE) << path;
  for (int i = 0; i < records; ++i) {
    // Keys rise with the row number, as in "C100", "C101", "C102"; the third row holds "C102", 2
    // and 5.0.
    ASSERT_EQ(writer.Append({engine::paradox::Value::Bytes("C" + std::to_string(100 + i)),
                             engine::paradox::Value::Int(i),
                             engine::paradox::Value::Double(i * 2.5)}),
              engine::DBIERR_NONE);
  }
  ASSERT_EQ(writer.Finish(), engine::DBIERR_NONE) << path;
}

// What the window shows, for comparing before and after an action.
struct WindowState {
  QStringList aliases;
  int aliasIndex;
  QStringList tables;
  int tableIndex;
  QString location;
  bool verifyEnabled;
  bool rebuildEnabled;
  QStringList values;
  QString message;
  // Positions in the order header, indexes, data, rebuild, as Bars returns them.
  std::array<int, 4> bars;

  // Compares member by member, so a field added here joins every comparison. State and the
  // expected values in the tests fill the struct by position and must follow the same order.
  bool operator==(const WindowState&) const = default;
};

// Lets a failed comparison print readable contents; a new field has to be added here by hand.
inline std::ostream& operator<<(std::ostream& out, const WindowState& s) {
  return out << "aliases=" << s.aliases.join(',').toStdString() << " #" << s.aliasIndex
             << " tables=" << s.tables.join(',').toStdString() << " #" << s.tableIndex
             << " location='" << s.location.toStdString() << "' verify=" << s.verifyEnabled
             << " rebuild=" << s.rebuildEnabled << " values=" << s.values.join(',').toStdString()
             << " message='" << s.message.toStdString() << "' bars=" << s.bars[0] << ','
             << s.bars[1] << ',' << s.bars[2] << ',' << s.bars[3];
}

inline QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  return items;
}

class MainWindowTest : public engine::testing::EngineTest {
 protected:
  void TearDown() override {
    // The window goes first because its destructor still calls the engine to close its session.
    CloseForm();
    EngineTest::TearDown();
  }

  std::string Folder(const std::string& name) {
    const std::string folder = tmp_ / name;
    std::filesystem::create_directories(folder);
    return folder;
  }

  // A configuration of Standard aliases, each on a folder, in the order given.
  void ConfigureAliases(const std::vector<std::pair<std::string, std::string>>& aliases) {
    std::string text;
    for (const auto& [name, folder] : aliases) {
      text += "[Alias " + name + "]\nTYPE=STANDARD\nPATH=" + folder + "\n";
    }
    WriteConfig(text);
  }

  // The new window is constructed before the old one would be released, so call CloseForm first
  // when one is open. If the constructor throws, both pointers keep their former values.
  TfrmReindexar& MakeForm() {
    form_ = std::make_unique<TfrmReindexar>();
    frmReindexar = form_.get();
    return *form_;
  }
  void CloseForm() {
    form_.reset();
    frmReindexar = nullptr;
  }

  // Picks an item as the operator does.
  static void Pick(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    // The text must match exactly, including case. A missing item ends Pick before any signal is
    // sent, and the calling test continues.
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so it is emitted by
    // hand. It comes after the index is set so that the handler sees the new item, and it also
    // fires when the same item is picked again.
    emit combo->activated(index);
  }
  void PickAlias(const QString& alias) { Pick(form_->AliasCombo, alias); }
  void PickTable(const QString& table) { Pick(form_->TableCombo, table); }

  // The order is that of the rows on screen, top to bottom; tests compare the list by position.
  QStringList Values() const {
    QStringList values;
    for (const QLabel* label : {form_->FieldsLB, form_->RecSizeLB, form_->IndexLB, form_->ValidLB,
                                form_->RefLB, form_->RestructLB, form_->AuxPassLB,
                                form_->CodePageLB, form_->BlockSizeLB, form_->TabLvlLB}) {
      values << label->text();
    }
    return values;
  }
  std::array<int, 4> Bars() const {
    return {form_->PBHeader->Position(), form_->PBIndexes->Position(), form_->PBData->Position(),
            form_->PBRebuild->Position()};
  }
  WindowState State() const {
    return {Items(form_->AliasCombo),      form_->AliasCombo->currentIndex(),
            Items(form_->TableCombo),      form_->TableCombo->currentIndex(),
            form_->TableLocEdit->text(),   form_->VerifyBtn->isEnabled(),
            form_->RebuildBtn->isEnabled(), Values(),
            form_->MessageLB->text(),      Bars()};
  }
  // Leaves something in the message line and on the bars, as a verification would.
  void Dirty() {
    form_->MessageLB->setText(QStringLiteral("Tabela verificada"));
    form_->PBHeader->SetPosition(100);
    form_->PBIndexes->SetPosition(60);
    form_->PBData->SetPosition(30);
    form_->PBRebuild->SetPosition(10);
  }

  // One "0" for each of the ten labels read by Values.
  static QStringList Zeros() { return QStringList(10, QStringLiteral("0")); }

  // Declared before form_, so members are destroyed in the order that removes the window while the
  // box recorder still exists.
  platform::BoxSeam boxes_;
  std::unique_ptr<TfrmReindexar> form_;
};

}  // namespace repair::testing
