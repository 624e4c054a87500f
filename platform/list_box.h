#pragma once
// A list box of text lines with one selected line or none: the operator selects a line with
// the mouse or the keyboard but cannot clear the selection, and only the left button selects.
// Every press of a mouse button is reported with its point in the list's client area.
#include <QListWidget>
#include <Qt>

namespace platform {

class TListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit TListBox(QWidget* parent = nullptr);

  // Every line is this many pixels high.
  void SetItemHeight(int height);
  // The selected line, -1 when none.
  int ItemIndex() const;
  // Selects a line, or nothing for -1, without reporting a click.
  void SetItemIndex(int index);
  // The line under a client point, existing lines only; -1 when none.
  int ItemAtPos(const QPoint& point) const;

 signals:
  // The operator changed the selection, with the mouse or the keyboard.
  void Click();
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;
  void selectionChanged(const QItemSelection& selected,
                        const QItemSelection& deselected) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool settingByProgram_ = false;
};

}  // namespace platform
