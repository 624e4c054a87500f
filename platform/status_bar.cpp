/*
 * Lays out the bar as a row of sunken labels and finds them by position. SetPanelWidths must run
 * before any text is read or set, since the bar starts without panels.
 */
#include "platform/status_bar.h"

#include <QLabel>
#include <stdexcept>
#include <string>

namespace platform {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  // Panels only: no item of the bar's own gets a frame around it.
  setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
}

void TStatusBar::SetPanelWidths(const std::vector<int>& widths) {
  for (QLabel* panel : panels_) {
    // removeWidget only hides the label and takes it out of the bar, so it is deleted separately.
    removeWidget(panel);
    delete panel;
  }
  panels_.clear();
  for (std::size_t i = 0; i < widths.size(); ++i) {
    auto* panel = new QLabel(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setIndent(2);
    const bool last = i + 1 == widths.size();
    // Widths {100, 80, 50} give fixed panels of 100 and 80; the third stretches and its 50 is
    // ignored.
    if (!last) panel->setFixedWidth(widths[i]);
    addWidget(panel, last ? 1 : 0);
    panels_.push_back(panel);
  }
}

// Both text methods go through this range check.
QLabel* TStatusBar::Panel(int panel) const {
  if (panel < 0 || panel >= PanelCount()) {
    throw std::out_of_range("status bar panel " + std::to_string(panel));
  }
  return panels_[static_cast<std::size_t>(panel)];
}

QString TStatusBar::PanelText(int panel) const { return Panel(panel)->text(); }

void TStatusBar::SetPanelText(int panel, const QString& text) { Panel(panel)->setText(text); }

}  // namespace platform
