// The owner drawing of the result lists: each row of the drawing table checked on the pixels
// of a rendered entry, the entry height, and a tick toggled by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <map>

#include "indexes/result_list_delegate.h"

namespace {

// The tests look for exact colours in rendered pixels, so these fixed values replace those of the
// platform's theme. White serves both as the base and as the text colour of a ticked, selected
// entry, which the colour checks have to allow for.
const QColor kBase(Qt::white);
const QColor kHighlight(0, 0, 128);
const QColor kText(Qt::black);

// Renders single entries of a real list through the delegate. InkOf draws an entry with and
// without its text and keeps the difference, so the tick box and the background cancel out and
// only the text is measured.
class ResultListDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QPalette palette = list_.palette();
    palette.setColor(QPalette::Base, kBase);
    palette.setColor(QPalette::Highlight, kHighlight);
    palette.setColor(QPalette::Text, kText);
    list_.setPalette(palette);
    // The list does not take ownership of a delegate set on it; the parent passed here is what
    // frees it.
    list_.setItemDelegate(new ResultListDelegate(&list_));
    list_.resize(240, 120);
    list_.show();
  }
  QListWidgetItem* Add(bool ticked) {
    // Giving the list as parent appends the entry and makes the list its owner, so clear() deletes
    // it.
    auto* entry = new QListWidgetItem(QStringLiteral("CLIENTES.DB: ByName"), &list_);
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return entry;
  }
  QImage Render(QListWidgetItem* entry) {
    // Lets pending layout and repaint work finish, so that the rectangle asked for next is
    // current.
    QApplication::processEvents();
    return list_.viewport()->grab(list_.visualItemRect(entry)).toImage();
  }

  // What the entry's text puts on its row: the pixels that differ from the same row drawn
  // without text, with the colour of each.
  struct Ink {
    std::map<QRgb, int> colours;
    int count = 0;
    int top = -1;
    int Of(const QColor& colour) const {
      const auto found = colours.find(colour.rgb());
      return found == colours.end() ? 0 : found->second;
    }
    QRgb background = 0;
  };
  Ink InkOf(QListWidgetItem* entry) {
    const QImage drawn = Render(entry);
    const QString text = entry->text();
    // The text is taken out of the entry itself, so it must be put back before returning; callers
    // compare it and render the entry again.
    entry->setText(QString());
    const QImage blank = Render(entry);
    entry->setText(text);
    Ink ink;
    // Sampled near the right end at mid height, away from the tick box.
    ink.background = blank.pixel(blank.width() - 2, blank.height() / 2);
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        if (drawn.pixel(x, y) == blank.pixel(x, y)) continue;
        // Alpha is forced to opaque because QColor::rgb(), used for the lookup in Of, always
        // returns an opaque value.
        ++ink.colours[drawn.pixel(x, y) | 0xFF000000u];
        ++ink.count;
        // Rows are scanned from the top, so the first differing pixel gives the highest row of the
        // text.
        if (ink.top < 0) ink.top = y;
      }
    }
    return ink;
  }

  QListWidget list_;
};

TEST_F(ResultListDrawingTest, EachRowOfTheDrawingTableIsDrawnAsItSays) {
  struct Row {
    const char* what;
    bool ticked;
    bool selected;
    bool bold;
    QColor text;
    QColor background;
  } rows[] = {
      {"ticked", true, false, false, kText, kBase},
      {"ticked, selected", true, true, false, QColor(Qt::white), kHighlight},
      {"not ticked", false, false, true, QColor(Qt::red), kBase},
      {"not ticked, selected", false, true, true, QColor(Qt::red), kHighlight},
  };
  const QColor others[] = {kText, QColor(Qt::white), QColor(Qt::red)};
  std::map<bool, int> inkByBold[2];  // [selected][bold]: pixels of ink
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    list_.clear();
    QListWidgetItem* entry = Add(r.ticked);
    // A second entry is needed to hold the selection when the first must be drawn unselected.
    Add(true);
    list_.setCurrentItem(r.selected ? entry : list_.item(1));
    const Ink ink = InkOf(entry);
    EXPECT_EQ(QColor(ink.background), r.background);
    // One exact pixel is enough, since smoothed glyph edges are blends of text and background.
    EXPECT_GT(ink.Of(r.text), 0) << "no pixel in the text colour";
    for (const QColor& other : others) {
      // Skips the background as well as the text colour: for red text on white, only black must be
      // absent.
      if (other != r.text && other != r.background) {
        EXPECT_EQ(ink.Of(other), 0);
      }
    }
    // The text starts at the top of its rectangle, with no margin above it.
    EXPECT_GE(ink.top, 0);
    EXPECT_LE(ink.top, 3);
    inkByBold[r.selected][r.bold] = ink.count;
  }
  for (bool selected : {false, true}) {
    // The text is the same in every row, so a bold font shows as more differing pixels. Counts are
    // compared only within the same selection state.
    EXPECT_GT(inkByBold[selected][true], inkByBold[selected][false]) << "bold is not heavier";
  }
}

TEST_F(ResultListDrawingTest, EntriesAreThirteenPixelsHighAndATickByHandChangesOnlyTheDrawing) {
  QListWidgetItem* first = Add(false);
  QListWidgetItem* second = Add(true);
  list_.setCurrentItem(first);
  QApplication::processEvents();
  EXPECT_EQ(list_.visualItemRect(first).height(), ResultListDelegate::kItemHeight);
  // bottom() is the last row inside a QRect, so an entry 13 pixels high that starts at 0 ends at
  // 12 and the next one starts at 13.
  EXPECT_EQ(list_.visualItemRect(second).top(), list_.visualItemRect(first).bottom() + 1);

  const Ink before = InkOf(first);
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  // Delivered directly and handled before the call returns. The key acts on the current entry,
  // which can be ticked because Add set the checkable flag.
  QApplication::sendEvent(&list_, &space);
  EXPECT_EQ(first->checkState(), Qt::Checked);
  const Ink after = InkOf(first);
  EXPECT_GT(before.Of(QColor(Qt::red)), 0);
  EXPECT_EQ(after.Of(QColor(Qt::red)), 0);
  // The entry is still selected, so ticking it turns its text from red to white, not to black.
  EXPECT_GT(after.Of(QColor(Qt::white)), 0);
  // Nothing else of the list changed.
  EXPECT_EQ(list_.count(), 2);
  EXPECT_EQ(list_.currentItem(), first);
  EXPECT_EQ(first->text(), QStringLiteral("CLIENTES.DB: ByName"));
  EXPECT_EQ(second->checkState(), Qt::Checked);
}

}  // namespace
