#pragma once
// The index window shown over an alias folder, with its run buttons pressed as a person
// presses them and actions delivered from inside a run's own event handling: when the run
// lists its k-th entry, a zero-timer fires in the pump that follows and acts on the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/box_seam.h"
#include "platform/native_names.h"
#include "tests/indexes/index_window_fixture.h"

namespace zembrit01_testing {

// A left-button click on the middle of a button, through the mouse events a person makes.
inline void ClickAsAPerson(QAbstractButton* button) {
  const QPointF centre = QRectF(button->rect()).center();
  const QPointF global = button->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(button, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(button, &release);
}

// An entry as the test expects it: "+" ticked, "-" not ticked, then the bytes of its text.
inline std::vector<std::string> Entries(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    out.push_back((item->checkState() == Qt::Checked ? "+" : "-") + platform::NameOf(item));
  }
  return out;
}

class IndexRunsTest : public IndexWindowTest {
 protected:
  // The window shown, with the alias of that name selected.
  TfrmReindexar1& ShowOn(const std::string& alias) {
    MakeForm();
    ShowForm();
    for (int i = 0; i < form_->dsDatabases->count(); ++i) {
      if (platform::NameOf(form_->dsDatabases->item(i)) == alias) {
        form_->dsDatabases->SetItemIndex(i);
      }
    }
    form_->dsDatabasesClick();
    EXPECT_EQ(form_->SelectedAlias(), alias);
    return *form_;
  }

  // Presses a run button and confirms the run.
  void RunConfirmed(QAbstractButton* button) {
    boxes_.SetNextAnswer(platform::mrYes);
    ClickAsAPerson(button);
    QApplication::processEvents();
  }

  // Runs `action` from inside the run's event handling once the list holds k entries.
  void AtEntry(QListWidget* list, int k, std::function<void()> action) {
    auto fired = std::make_shared<bool>(false);
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, form_.get(),
                     [this, list, k, fired, action](const QModelIndex&, int, int last) {
                       if (*fired || last != k - 1 || list->count() != k) return;
                       *fired = true;
                       QTimer::singleShot(0, form_.get(), action);
                     });
  }

  std::string Panel(int panel) const { return form_->PanelText(panel).toStdString(); }
  std::vector<std::string> Panels() const {
    return {Panel(1), Panel(2), Panel(3)};
  }
  // The boxes shown so far: the caption of each one's kind, then its text.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const platform::ShownBox& b : boxes_.Shown()) {
      out.push_back((platform::MsgDlgCaption(b.kind) + ": " + b.text).toStdString());
    }
    return out;
  }
};

}  // namespace zembrit01_testing
