#include "platform/window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWindow>

namespace platform {

namespace {

// Centres a window when it is shown, and again when the window manager has framed it: the frame
// is known only once the window is mapped, and until then the window is centred as if it had
// none.
class ScreenCentring : public QObject {
 public:
  ScreenCentring(QWidget* window, bool firstShowingOnly)
      : QObject(window), window_(window), firstShowingOnly_(firstShowingOnly) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (done_) return false;
    if (watched == window_ && event->type() == QEvent::Show) {
      // A later showing, also of a window no window manager ever framed.
      if (firstShowingOnly_ && shown_) {
        done_ = true;
        return false;
      }
      shown_ = true;
      if (QWindow* handle = window_->windowHandle()) {
        if (handle_ != handle) handle->installEventFilter(this);
        handle_ = handle;
        Centre();
        awaitingFrame_ = handle->frameMargins().isNull();
      }
    } else if (watched == handle_ && event->type() == QEvent::Expose && awaitingFrame_ &&
               !handle_->frameMargins().isNull()) {
      awaitingFrame_ = false;
      Centre();
    }
    return false;
  }

 private:
  void Centre() {
    const QScreen* screen = handle_->screen() != nullptr ? handle_->screen()
                                                         : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = handle_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    handle_->setFramePosition(frame.topLeft());
  }

  QWidget* window_;
  QWindow* handle_ = nullptr;
  bool awaitingFrame_ = false;
  bool firstShowingOnly_;
  bool shown_ = false;
  bool done_ = false;  // the first showing has been centred, and only it was to be
};

}  // namespace

void CentreOnScreenWhenShown(QWidget* window) {
  window->installEventFilter(new ScreenCentring(window, false));
}

void CentreOnScreenWhenFirstShown(QWidget* window) {
  window->installEventFilter(new ScreenCentring(window, true));
}

}  // namespace platform
