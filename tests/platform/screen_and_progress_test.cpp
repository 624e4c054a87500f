// The screen cursor and the progress-bar display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>

#include "platform/progress_bar.h"
#include "platform/screen_cursor.h"

namespace platform {
namespace {

// Checks the screen cursor against Qt's application-wide override cursor, and the progress bar
// against both the position it was given and the value Qt displays. The painting test counts paint
// events through an event filter without running the event loop in between, so only painting done
// within SetPosition itself is counted.
TEST(ScreenCursorTest, HourglassOverEveryWindowUntilTheDefaultComesBack) {
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  Screen().SetCursor(TCursor::crHourGlass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Asking twice does not stack: one return to the default clears it.
  Screen().SetCursor(TCursor::crHourGlass);
  EXPECT_EQ(Screen().Cursor(), TCursor::crHourGlass);
  Screen().SetCursor(TCursor::crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Screen().Cursor(), TCursor::crDefault);
  // Returning to the default when it is already set must leave the override cursor empty.
  Screen().SetCursor(TCursor::crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

class PaintCounter : public QObject {
 public:
  int paints = 0;
  // Returning false passes the event on, so the bar still paints itself while being counted.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(ProgressBarTest, KeepsThePositionGivenAndShowsTheNearestEndOutsideTheRange) {
  TProgressBar bar;
  bar.setRange(0, 100);
  struct Case {
    int position;
    int shown;
  };
  // One bar takes all positions in turn. The 20 after 65535 shows that a value beyond the range
  // does not leave the display stuck at 100.
  const Case cases[] = {{0, 0}, {37, 37}, {100, 100}, {150, 100}, {65535, 100}, {20, 20}, {-1, 0}};
  for (const Case& c : cases) {
    bar.SetPosition(c.position);
    EXPECT_EQ(bar.Position(), c.position);
    EXPECT_EQ(bar.value(), c.shown) << c.position;
  }
}

TEST(ProgressBarTest, ANewPositionIsPaintedBeforeTheEventLoopRuns) {
  TProgressBar bar;
  bar.setRange(0, 100);
  bar.resize(169, 16);
  bar.show();
  // Lets the first paint from show() happen before the filter is installed, so it is not counted.
  QApplication::processEvents();
  PaintCounter counter;
  bar.installEventFilter(&counter);
  bar.SetPosition(40);
  EXPECT_GE(counter.paints, 1);
  counter.paints = 0;
  bar.SetPosition(10);  // moving back paints as well
  EXPECT_GE(counter.paints, 1);
  counter.paints = 0;
  bar.SetPosition(150);  // beyond the range: the full bar is painted at once
  EXPECT_GE(counter.paints, 1);
  bar.removeEventFilter(&counter);
}

}  // namespace
}  // namespace platform
