// Every caption of the main window is drawn whole inside the size the layout gives it, with the
// face chosen for the windows. The test runs at 96 dots per inch and again at 120, where the
// window is drawn 1.25 times larger and glyphs round to other pixels.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "tests/repair/main_window_fixture.h"

namespace repair::testing {
namespace {

constexpr int kRoom = 8;  // pixels of blank page around the label's own rectangle

// The label's text drawn where the label draws it, in white on black, at the screen's pixel
// ratio, on a page larger than the label by kRoom on every side and without the clipping the
// label's own drawing has: ink outside the label's rectangle is text the label cuts off.
QImage DrawnWithRoom(const QLabel& label, const QString& text) {
  const qreal ratio = label.devicePixelRatioF();
  const QSize page = label.size() + QSize(2 * kRoom, 2 * kRoom);
  QImage drawn(page * ratio, QImage::Format_RGB32);
  drawn.setDevicePixelRatio(ratio);
  drawn.fill(Qt::black);
  QPainter painter(&drawn);
  painter.setFont(label.font());
  painter.setPen(Qt::white);
  const QRect contents = label.contentsRect().translated(kRoom, kRoom);
  painter.drawText(contents, static_cast<int>(label.alignment()) | Qt::TextDontClip, text);
  return drawn;
}

// True when the drawing has ink outside the label's own rectangle.
bool InkOutside(const QImage& drawn, QSize labelSize) {
  const qreal ratio = drawn.devicePixelRatio();
  const QRectF inside(kRoom * ratio, kRoom * ratio, labelSize.width() * ratio,
                      labelSize.height() * ratio);
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      if (inside.contains(x + 0.5, y + 0.5)) continue;
      if (qGray(drawn.pixel(x, y)) > 0) return true;
    }
  }
  return false;
}

class MainWindowCaptionsTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WriteConfig("");
    MakeForm();
  }
};

TEST_F(MainWindowCaptionsTest, TheWindowsFaceIsTheOneChosenForIt) {
  // Installed by tools/setup.sh (fonts-liberation2); other faces are wider or taller.
  EXPECT_EQ(QFontInfo(form_->font()).family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(QFontInfo(form_->MessageLB->font()).family(), QStringLiteral("Liberation Sans"));
}

TEST_F(MainWindowCaptionsTest, EveryLabelShowsItsCaptionWhole) {
  const QList<QLabel*> labels = form_->findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  for (const QLabel* label : labels) {
    SCOPED_TRACE(label->objectName().toStdString());
    QStringList texts = {label->text()};
    // The widest values and the captions the program sets later.
    if (label->text() == QStringLiteral("0")) texts << QStringLiteral("65535");
    if (label == form_->lblReorganizar) texts << QStringLiteral("Reorganizando, aguarde...");
    for (const QString& text : texts) {
      EXPECT_FALSE(InkOutside(DrawnWithRoom(*label, text), label->size()))
          << text.toStdString() << " does not fit " << label->width() << " x "
          << label->height();
    }
  }
}

TEST_F(MainWindowCaptionsTest, EveryButtonAndGroupShowsItsCaptionWhole) {
  for (const QPushButton* button : form_->findChildren<QPushButton*>()) {
    SCOPED_TRACE(button->objectName().toStdString());
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents,
                                                           &option, button);
    const QFontMetrics metrics(button->font());
    const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    EXPECT_LE(metrics.horizontalAdvance(button->text()) + iconWidth, contents.width());
    EXPECT_LE(std::max(metrics.height(), button->iconSize().height()), contents.height());
  }
  for (const QGroupBox* group : form_->findChildren<QGroupBox*>()) {
    SCOPED_TRACE(group->objectName().toStdString());
    EXPECT_LT(QFontMetrics(group->font()).horizontalAdvance(group->title()), group->width());
  }
}

}  // namespace
}  // namespace repair::testing
