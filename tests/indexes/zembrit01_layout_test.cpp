// The index window's layout: every component under its name, kind and place, the texts, the
// columns and splitters, the status bar's panels, "Cancela" and its glyph, Esc.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>

#include "tests/indexes/index_window_fixture.h"

namespace {

using zembrit01_testing::IndexWindowTest;

// Compares the built window with fixed pixel numbers and texts, finding the widgets by object name
// or through the form's members, and then plays key presses and splitter drags on it. SetUp makes
// the form but does not show it: tests that measure or look at visibility show it first and let
// the events run, because a layout settles only then. The numbers hang together: the columns and
// splitters, 149 + 3 + 236 + 3 + 244, fill the 635 pixels of width, and 323 + 19 for the status
// bar fill the 342 of height.
class IndexWindowLayoutTest : public IndexWindowTest {
 protected:
  void SetUp() override {
    IndexWindowTest::SetUp();
    MakeForm();
  }
  // Looks a widget up by object name and type. googletest's ASSERT macros work only in functions
  // returning void, so a miss is recorded here and null returned; the caller must check before
  // using it.
  template <typename W = QWidget>
  W* Find(const char* name) const {
    W* found = form_->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // The widget's rectangle in client area coordinates, whatever panels lie between; mapTo requires
  // the client area to be an ancestor of the widget.
  QRect InClientArea(const QWidget* widget) const {
    return QRect(widget->mapTo(form_->clientArea, QPoint(0, 0)), widget->size());
  }
};

TEST_F(IndexWindowLayoutTest, EveryComponentHasItsKindPlaceAndText) {
  struct Place {
    const char* name;
    const char* kind;
    const char* parent;
    QRect rect;         // in the parent; an empty rect: not checked
    const char* text;   // caption or header text; nullptr: none
    const char* hint;   // nullptr: none
  } places[] = {
      {"StatusBar1", "platform::TStatusBar", "clientArea", {0, 323, 635, 19}, nullptr, nullptr},
      {"Panel2", "QLabel", "leftColumn", {0, 0, 149, 21}, " Databases", nullptr},
      {"dsDatabases", "platform::TListBox", "leftColumn", {0, 21, 149, 302}, nullptr, nullptr},
      {"Splitter1", "platform::TSplitter", "columns", {149, 0, 3, 323}, nullptr, nullptr},
      {"Panel1", "QFrame", "columns", {152, 0, 236, 323}, nullptr, nullptr},
      {"Panel3", "QLabel", "Panel1", {0, 0, 236, 21}, " Índices Verificados", nullptr},
      {"dsIndices", "QListWidget", "Panel1", {0, 21, 236, 269}, nullptr, nullptr},
      {"Panel6", "QFrame", "Panel1", {0, 290, 236, 33}, nullptr, nullptr},
      {"btVerifica", "QPushButton", "Panel6", {4, 4, 75, 25}, "Verifica", "Verifica os índices"},
      {"btCorrige", "QPushButton", "Panel6", {80, 4, 75, 25}, "Corrige",
       "Corrige índices com problemas"},
      {"btReindexar", "QPushButton", "Panel6", {156, 4, 75, 25}, "Reindexa",
       "Reindexa Todos os índices do 'Database'"},
      {"Splitter2", "platform::TSplitter", "columns", {388, 0, 3, 323}, nullptr, nullptr},
      {"Panel4", "QFrame", "columns", {391, 0, 244, 323}, nullptr, nullptr},
      {"Panel5", "QLabel", "Panel4", {0, 0, 244, 21}, " Índices Reindexados", nullptr},
      {"dsReindexados", "QListWidget", "Panel4", {0, 21, 244, 269}, nullptr, nullptr},
      {"Panel7", "QFrame", "Panel4", {0, 290, 244, 33}, nullptr, nullptr},
      {"btCancela", "QPushButton", "Panel7", {10, 4, 75, 25}, "Cancela", nullptr},
      {"BitBtn1", "QPushButton", "Panel7", {86, 4, 51, 25}, "Sair", nullptr},
  };
  form_->show();
  // Geometry is final only after the show and layout events have been handled.
  QApplication::processEvents();
  EXPECT_EQ(form_->clientArea->size(), QSize(635, 342));
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    QWidget* w = Find(p.name);
    // Ends the whole test at the first missing widget, since everything below uses the pointer.
    ASSERT_NE(w, nullptr);
    // An exact match on the class name, so a subclass with its own Q_OBJECT does not pass for its
    // base.
    EXPECT_STREQ(w->metaObject()->className(), p.kind);
    ASSERT_NE(w->parentWidget(), nullptr);
    EXPECT_EQ(w->parentWidget()->objectName(), p.parent);
    EXPECT_EQ(w->geometry(), p.rect);
    if (p.text) {
      // A row with a text must be a label or a push button: whatever is not a label is read
      // through the button pointer. The header texts start with a space, which counts in the
      // comparison.
      const auto* label = qobject_cast<QLabel*>(w);
      const auto* button = qobject_cast<QPushButton*>(w);
      EXPECT_EQ(label ? label->text() : button->text(), QString::fromUtf8(p.text));
    }
    // A row without a hint demands an empty tooltip; it does not skip the check.
    EXPECT_EQ(w->toolTip(), p.hint ? QString::fromUtf8(p.hint) : QString());
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter would then
      // press one.
      EXPECT_FALSE(button->autoDefault());  // no default button
    }
    if (auto* header = qobject_cast<QLabel*>(w)) {
      EXPECT_EQ(header->frameShape(), QFrame::Panel);
      EXPECT_EQ(header->frameShadow(), QFrame::Sunken);
    }
  }
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Reindexação"));
  EXPECT_EQ(form_->minimumSize(), form_->maximumSize());  // a fixed border
  const Qt::WindowFlags flags = form_->windowFlags();
  // One of these flags alone is enough to fail: the title bar offers no close, minimize, maximize
  // or system menu.
  EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint));
  // A click can still give the list the focus, but Tab passes it by.
  EXPECT_EQ(form_->dsIndices->focusPolicy(), Qt::ClickFocus);  // not tab stops
  EXPECT_EQ(form_->dsReindexados->focusPolicy(), Qt::ClickFocus);
}

TEST_F(IndexWindowLayoutTest, MenusHoldTheirItemsWithAccessLettersAndNoShortcuts) {
  // Checked first because the next line indexes the list.
  ASSERT_EQ(form_->MainMenu1->actions().size(), 1);
  EXPECT_EQ(form_->MainMenu1->actions()[0], form_->Arquivo1->menuAction());
  EXPECT_EQ(form_->Arquivo1->title(), QStringLiteral("&Arquivo"));
  EXPECT_EQ(form_->Arquivo1->actions(), QList<QAction*>{form_->Sair1});
  EXPECT_EQ(form_->Sair1->text(), QStringLiteral("&Sair"));
  // Lists compare by order too, so moving a menu item fails here.
  EXPECT_EQ(form_->PopupMenu1->actions(),
            (QList<QAction*>{form_->Explorar1, form_->Salvandices1, form_->GeraIndicesSQL1}));
  EXPECT_EQ(form_->Explorar1->text(), QStringLiteral("&Explorar"));
  EXPECT_EQ(form_->Salvandices1->text(), QStringLiteral("&Salva Índices"));
  EXPECT_EQ(form_->GeraIndicesSQL1->text(), QStringLiteral("&Gera Indices SQL"));
  for (const QAction* a : {form_->Sair1, form_->Explorar1, form_->Salvandices1,
                           form_->GeraIndicesSQL1}) {
    // The "&" in a text gives an access letter inside the open menu, not a shortcut that works
    // from the window.
    EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
  }
  // No control has the alias menu, or any menu, as its context menu.
  for (const QWidget* w : form_->findChildren<QWidget*>()) {
    EXPECT_NE(w->contextMenuPolicy(), Qt::CustomContextMenu) << w->objectName().toStdString();
  }
  // With this policy Qt leaves the list's context menu event to its parent, so the alias menu has
  // to be brought up from the mouse events themselves.
  EXPECT_EQ(form_->dsDatabases->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(IndexWindowLayoutTest, StatusBarHasFourPanelsAndTheLastReachesTheRightEnd) {
  form_->show();
  QApplication::processEvents();
  ASSERT_EQ(form_->StatusBar1->PanelCount(), 4);
  // The first three panels take 450 pixels, which leaves the last one the remaining 185 of 635.
  const int widths[] = {200, 150, 100};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(form_->StatusBar1->Panel(i)->width(), widths[i]) << i;
  const QLabel* last = form_->StatusBar1->Panel(3);
  // QRect::right() is x + width - 1, so a panel flush with the edge gives 634; the bound of 632
  // leaves room for a narrow margin.
  EXPECT_GE(InClientArea(last).right(), 635 - 3);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(form_->PanelText(i).isEmpty());
  form_->SetPanelText(2, QStringLiteral("Erros: 3"));
  EXPECT_EQ(form_->PanelText(2), QStringLiteral("Erros: 3"));
  // Valid panel numbers are 0 to 3; the first one past the end throws instead of returning an
  // empty text.
  EXPECT_THROW(form_->PanelText(4), std::out_of_range);
}

TEST_F(IndexWindowLayoutTest, CancelaIsHiddenWithAHandCursorAndARedCrossNormalAndGreyed) {
  QPushButton* cancela = form_->btCancela;
  form_->show();
  QApplication::processEvents();
  // The form is shown by now, so the button is hidden in its own right and not merely because its
  // window is.
  EXPECT_FALSE(cancela->isVisible());
  EXPECT_EQ(cancela->cursor().shape(), Qt::PointingHandCursor);
  const QIcon icon = cancela->icon();
  const QImage normal = icon.pixmap(18, 18, QIcon::Normal).toImage();
  // The same icon asked for its disabled look, which must be a drawing without colour.
  const QImage greyed = icon.pixmap(18, 18, QIcon::Disabled).toImage();
  // The middle of the cross: red in the normal image, grey in the greyed one.
  EXPECT_EQ(QColor(normal.pixel(9, 8)), QColor(Qt::red));
  const QColor grey(greyed.pixel(9, 8));
  // Equal red, green and blue make a grey of any brightness, so the exact shade is left free.
  EXPECT_EQ(grey.red(), grey.green());
  EXPECT_EQ(grey.green(), grey.blue());
  // Read from the raw pixel, because a QColor built from a QRgb drops the alpha.
  EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0);  // the corners are see-through
}

TEST_F(IndexWindowLayoutTest, EscPressesCancelaOnlyWhileItIsVisibleAndNeverClosesTheWindow) {
  ShowForm();
  int clicks = 0;
  // Counts the clicked signal itself, so a key press that reaches no button shows as zero.
  QObject::connect(form_->btCancela, &QPushButton::clicked, [&clicks] { ++clicks; });
  auto pressEsc = [this] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the form, so the result does not depend on which control has the focus or
    // whether the window is active.
    QApplication::sendEvent(form_.get(), &press);
    QApplication::processEvents();
  };
  pressEsc();
  // With the button hidden, Esc has no effect at all: no click, and the window stays open, where a
  // plain QDialog would close.
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(form_->isVisible());
  form_->btCancela->show();
  pressEsc();
  // Exactly one more click for one key press, and the window is still there.
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(form_->isVisible());
}

TEST_F(IndexWindowLayoutTest, DraggingASplitterWidensTheColumnOnItsLeftAndTheRightColumnGives) {
  form_->show();
  QApplication::processEvents();
  // Plays a whole drag: press, one move of dx pixels, release. Local and global positions shift by
  // the same dx, so the events agree whichever of the two the splitter reads.
  auto drag = [](QWidget* splitter, int dx) {
    // One pixel in, to land inside a splitter only 3 pixels wide.
    const QPointF start(1, 10);
    const QPointF startGlobal = splitter->mapToGlobal(start);
    QMouseEvent press(QEvent::MouseButtonPress, start, startGlobal, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &press);
    // A move changes no button, hence NoButton, but the left one is still held; without that it
    // would be mere hovering.
    QMouseEvent move(QEvent::MouseMove, start + QPointF(dx, 0), startGlobal + QPointF(dx, 0),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, start + QPointF(dx, 0),
                        startGlobal + QPointF(dx, 0), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(splitter, &release);
    QApplication::processEvents();
  };
  drag(form_->Splitter1, 40);
  // 149 + 40 = 189. The middle column keeps its 236 and the right one pays: 244 - 40 = 204.
  EXPECT_EQ(form_->leftColumn->width(), 189);
  EXPECT_EQ(form_->Panel1->width(), 236);
  EXPECT_EQ(form_->Panel4->width(), 204);
  drag(form_->Splitter2, -100);
  // Starts from the widths the first drag left: 236 - 100 = 136 for the middle, 204 + 100 = 304
  // for the right.
  EXPECT_EQ(form_->Panel1->width(), 136);
  EXPECT_EQ(form_->Panel4->width(), 304);
  // No drag squeezes the right column out of sight.
  drag(form_->Splitter2, 1000);
  // A drag far beyond the window stops when the right column is down to the splitter's minimum,
  // and the client area does not grow to make room.
  EXPECT_EQ(form_->Panel4->width(), platform::TSplitter::kMinSize);
  EXPECT_EQ(form_->clientArea->width(), 635);
}

}  // namespace
