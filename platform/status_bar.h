#pragma once
// A status bar of text panels side by side, numbered from 0: each panel but the last has a
// fixed width, and the last always reaches the right end of the bar.
#include <QStatusBar>
#include <QString>
#include <vector>

class QLabel;

namespace platform {

class TStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit TStatusBar(QWidget* parent = nullptr);

  // Replaces the panels by one per width, all empty; the last width is not used.
  void SetPanelWidths(const std::vector<int>& widths);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  // The panel's text; a position without a panel raises std::out_of_range.
  QString PanelText(int panel) const;
  void SetPanelText(int panel, const QString& text);
  // The panel's label, for tests that look at its place.
  QLabel* Panel(int panel) const;

 private:
  std::vector<QLabel*> panels_;
};

}  // namespace platform
