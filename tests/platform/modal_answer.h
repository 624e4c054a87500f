#pragma once
// Answers a real modal box from inside its own event loop: once the box is up, `act` gets it.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace platform::testing {

inline void WhenModalShown(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

}  // namespace platform::testing
