// The main window's layout: components, places, texts, styles, glyphs and tab order.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "tests/repair/main_window_fixture.h"

namespace repair::testing {
namespace {

// Checks a newly made main window against tables of literal expected values, so a changed pixel,
// colour or caption shows up as a difference from one row. Each test starts with the form already
// made over an empty configuration and reaches its widgets through Find by object name, or through
// the form's own members. The loops put the current name in a trace, because otherwise a failure
// inside them would not tell which widget it concerns. Sizes, colours and texts are compared
// exactly; only the window's place on the screen has a tolerance.
class MainWindowLayoutTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WriteConfig("");
    MakeForm();
  }
  // A widget counts as found only if both the object name and the type W match, so a label looked
  // up as a QPushButton is missing too. A miss records a failure but does not stop the test: the
  // result is then null, and the caller must skip it or expect to crash on it.
  template <typename W = QWidget>
  W* Find(const char* name) {
    W* widget = form_->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
};

// The kind is compared with the meta-object's class name, which includes the namespace, hence
// "platform::TProgressBar". The rectangle is relative to the parent named here, not to the window:
// moving a group box leaves its children's rows unchanged.
struct Place {
  const char* name;
  const char* kind;
  const char* parent;
  QRect rect;
  const char* text;  // caption, title or text when created; nullptr when the kind has none
};

TEST_F(MainWindowLayoutTest, EveryComponentHasItsKindParentPlaceAndText) {
  std::vector<Place> places = {
      {"Panel1", "QFrame", "frmReindexar", {0, 0, 545, 350}, nullptr},
      {"ExitBtn", "QPushButton", "frmReindexar", {456, 312, 75, 30}, "Sair"},
      {"GroupBox2", "QGroupBox", "Panel1", {9, 8, 528, 101}, " Reorganizador "},
      {"Label1", "QLabel", "GroupBox2", {9, 20, 99, 21}, "Nome do Alias : "},
      {"Label2", "QLabel", "GroupBox2", {9, 44, 99, 21}, "Nome da Tabela : "},
      {"Label3", "QLabel", "GroupBox2", {9, 68, 99, 21}, "Tabela Localizada : "},
      {"AliasCombo", "QComboBox", "GroupBox2", {107, 20, 150, 21}, nullptr},
      {"TableCombo", "QComboBox", "GroupBox2", {107, 44, 117, 21}, nullptr},
      {"TableLocEdit", "QLineEdit", "GroupBox2", {107, 69, 150, 21}, " "},
      {"BitBtn1", "QPushButton", "GroupBox2", {223, 45, 33, 22}, ""},
      {"VerifyBtn", "QPushButton", "GroupBox2", {265, 19, 121, 33}, "Verificação"},
      {"RebuildBtn", "QPushButton", "GroupBox2", {385, 19, 131, 33}, "Corrigir os Erros"},
      {"BitBtn3", "QPushButton", "GroupBox2", {265, 51, 251, 40}, "Reindexação dos Indices"},
      {"GroupBox3", "QGroupBox", "Panel1", {9, 119, 528, 186}, " Status: "},
      {"Label24", "QLabel", "GroupBox3", {171, 19, 169, 13}, "Cabeça de Arquivo"},
      {"PBHeader", "platform::TProgressBar", "GroupBox3", {171, 32, 169, 16}, nullptr},
      {"Label25", "QLabel", "GroupBox3", {349, 19, 169, 13}, "Indices"},
      {"PBIndexes", "platform::TProgressBar", "GroupBox3", {349, 32, 169, 16}, nullptr},
      {"Label26", "QLabel", "GroupBox3", {171, 54, 347, 13}, "Dados"},
      {"PBData", "platform::TProgressBar", "GroupBox3", {171, 67, 347, 16}, nullptr},
      {"lblReorganizar", "QLabel", "GroupBox3", {171, 91, 347, 13}, "Reorganizar"},
      {"PBRebuild", "platform::TProgressBar", "GroupBox3", {171, 104, 347, 16}, nullptr},
      {"Label28", "QLabel", "GroupBox3", {171, 139, 347, 13}, "Mensagem"},
      {"MessageLB", "QLabel", "GroupBox3", {171, 152, 347, 25}, " "},
  };
  // This array and the next one are read with the same index: entry 0 pairs the caption "Campo: "
  // with FieldsLB, entry 9 "Tabela: " with TabLvlLB. Reordering one means reordering the other.
  const std::pair<const char*, const char*> properties[] = {
      {"Label4", "Campo: "},           {"Label5", "Registros Size: "},
      {"Label6", "Indices: "},         {"Label7", "Validação: "},
      {"Label8", "Referencias: "},     {"Label14", "Versão Paradox: "},
      {"Label15", "Senha: "},          {"Label16", "Código de Página: "},
      {"Label17", "Lados Bloqueados: "}, {"Label18", "Tabela: "}};
  const char* values[] = {"FieldsLB", "RecSizeLB",  "IndexLB",   "ValidLB",     "RefLB",
                          "RestructLB", "AuxPassLB", "CodePageLB", "BlockSizeLB", "TabLvlLB"};
  for (int row = 0; row < 10; ++row) {
    // Rows are 16 pixels apart and each label is 13 high, which leaves a gap of 3: row 0 starts at
    // 20, row 1 at 36 and row 9 at 164.
    const int top = 20 + 16 * row;
    places.push_back({properties[row].first, "QLabel", "GroupBox3", {7, top, 105, 13},
                      properties[row].second});
    places.push_back({values[row], "QLabel", "GroupBox3", {114, top, 50, 13}, "0"});
  }

  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    QWidget* widget = Find(p.name);
    // Find has already recorded the failure, so the loop goes on and reports the remaining
    // components in the same run.
    if (widget == nullptr) continue;
    EXPECT_STREQ(widget->metaObject()->className(), p.kind);
    // This one is an ASSERT because the next line dereferences the parent; a widget without one
    // ends the whole test here.
    ASSERT_NE(widget->parentWidget(), nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), p.parent);
    EXPECT_EQ(widget->geometry(), p.rect);
    // An empty string is still checked: BitBtn1 must have no caption at all. Only nullptr skips
    // the comparison.
    if (p.text != nullptr) {
      // A group box keeps its caption in the "title" property, while the labels, buttons and line
      // edit in the table use "text". Reading by property name lets one line serve them all.
      const char* property = qobject_cast<QGroupBox*>(widget) != nullptr ? "title" : "text";
      EXPECT_EQ(widget->property(property).toString(), QString::fromUtf8(p.text));
    }
  }
}

TEST_F(MainWindowLayoutTest, TheWindowIsFixedCentredSilverAndHasNoBorderIcons) {
  TfrmReindexar& form = *form_;
  EXPECT_EQ(form.objectName(), "frmReindexar");
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Reorganizador e Reindexador de Tabelas Paradox"));
  EXPECT_EQ(form.size(), QSize(545, 350));
  // Equal minimum and maximum sizes are what make the window impossible to resize; the current
  // size alone would not show that.
  EXPECT_EQ(form.minimumSize(), QSize(545, 350));
  EXPECT_EQ(form.maximumSize(), QSize(545, 350));
  const Qt::WindowFlags flags = form.windowFlags();
  // With this hint Qt drops its default title bar decorations and uses just the ones asked for.
  // The title hint must therefore be set explicitly, and the four icon hints below must be absent.
  EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  for (Qt::WindowType icon : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                              Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint}) {
    EXPECT_FALSE(flags.testFlag(icon)) << icon;
  }
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_EQ(form.font().family(), "MS Sans Serif");
  EXPECT_EQ(form.font().pointSize(), 8);
  form.show();
  const QRect screen = form.screen()->availableGeometry();
  // Integer centres round down: a width of 545 starting at 0 has its centre at 272, and one of 800
  // at 399. The tolerance is one pixel in total, so being off by one both across and down already
  // fails.
  EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 1);

  auto* panel = Find<QFrame>("Panel1");
  EXPECT_EQ(panel->frameShape(), QFrame::Box);
  EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
  // "Sair" lies over the panel, where a click reaches it.
  EXPECT_EQ(form.childAt(form.ExitBtn->geometry().center()), form.ExitBtn);
}

// One row describes a group of labels that share their colours and alignment; every name in it is
// checked against the same values.
struct LabelStyle {
  std::vector<const char*> names;
  QColor background;
  QColor text;
  Qt::Alignment alignment;
};

TEST_F(MainWindowLayoutTest, LabelsHaveTheColoursAndAlignmentsOfTheirStyle) {
  const QColor captionBlue(0, 64, 128);
  const LabelStyle styles[] = {
      {{"Label1", "Label2", "Label3"}, captionBlue, Qt::white, Qt::AlignRight | Qt::AlignVCenter},
      {{"Label4", "Label5", "Label6", "Label7", "Label8", "Label14", "Label15", "Label16",
        "Label17", "Label18"},
       captionBlue, Qt::white, Qt::AlignRight | Qt::AlignTop},
      {{"Label24", "Label25", "Label26", "lblReorganizar"}, QColor(128, 128, 128), Qt::white,
       Qt::AlignLeft | Qt::AlignTop},
      {{"Label28"}, Qt::black, Qt::white, Qt::AlignLeft | Qt::AlignTop},
      {{"FieldsLB", "RecSizeLB", "IndexLB", "ValidLB", "RefLB", "RestructLB", "AuxPassLB",
        "CodePageLB", "BlockSizeLB", "TabLvlLB"},
       Qt::black, Qt::yellow, Qt::AlignHCenter | Qt::AlignTop},
      {{"MessageLB"}, QColor(255, 255, 223), QColor(0, 0, 128), Qt::AlignLeft | Qt::AlignTop},
  };
  for (const LabelStyle& style : styles) {
    for (const char* name : style.names) {
      SCOPED_TRACE(name);
      auto* label = Find<QLabel>(name);
      if (label == nullptr) continue;
      // A label paints its Window colour only when it fills its own background. Without this check
      // the palette comparison below could pass while the colour never appeared on the screen.
      EXPECT_TRUE(label->autoFillBackground());
      EXPECT_EQ(label->palette().color(QPalette::Window), style.background);
      EXPECT_EQ(label->palette().color(QPalette::WindowText), style.text);
      EXPECT_EQ(label->alignment(), style.alignment);
      EXPECT_FALSE(label->wordWrap());
      // The name is turned into a std::string so that its characters are compared; two const char
      // pointers would compare by address.
      EXPECT_EQ(label->font().pointSize(), std::string(name) == "MessageLB" ? 10 : 8);
    }
  }
}

TEST_F(MainWindowLayoutTest, ListsEditAndBarsAreSetUpAsTheLayoutSays) {
  for (const char* name : {"AliasCombo", "TableCombo"}) {
    SCOPED_TRACE(name);
    auto* combo = Find<QComboBox>(name);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->palette().color(QPalette::Button), QColor(238, 238, 238));
    EXPECT_EQ(combo->palette().color(QPalette::Base), QColor(238, 238, 238));
    // Every item of the drop-down list is 13 pixels high, whatever its text.
    combo->addItems({QStringLiteral("DEMO"), QStringLiteral("Relatórios Ç"), QString()});
    // The rows are measured with the list open, since the view has to be laid out before its item
    // rectangles mean anything. The empty string among the items covers a row that has no text to
    // give it a height.
    combo->showPopup();
    for (int row = 0; row < combo->count(); ++row) {
      EXPECT_EQ(combo->view()->visualRect(combo->model()->index(row, 0)).height(), 13) << row;
    }
    combo->hidePopup();
  }
  auto* edit = Find<QLineEdit>("TableLocEdit");
  EXPECT_TRUE(edit->isReadOnly());
  // The read-only edit takes the colour of the group behind it. As the loop below ties that colour
  // to the application palette's Button role, the two checks together fix the edit's colour as
  // well.
  EXPECT_EQ(edit->palette().color(QPalette::Base),
            Find("GroupBox2")->palette().color(QPalette::Window));
  for (const char* box : {"GroupBox2", "GroupBox3"}) {
    EXPECT_EQ(Find(box)->palette().color(QPalette::Window),
              QGuiApplication::palette().color(QPalette::Button))
        << box;
  }
  for (const char* name : {"PBHeader", "PBIndexes", "PBData", "PBRebuild"}) {
    SCOPED_TRACE(name);
    auto* bar = Find<platform::TProgressBar>(name);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->Position(), 0);
  }
}

TEST_F(MainWindowLayoutTest, GlyphButtonsCarryANormalAndAGreyedImage) {
  struct Glyph {
    const char* button;
    QSize size;
  };
  const Glyph glyphs[] = {{"BitBtn1", {18, 18}},
                          {"VerifyBtn", {18, 18}},
                          {"RebuildBtn", {18, 19}},
                          {"BitBtn3", {18, 18}}};
  QImage verifyNormal;
  QImage arrowsNormal;
  for (const Glyph& g : glyphs) {
    SCOPED_TRACE(g.button);
    auto* button = Find<QPushButton>(g.button);
    EXPECT_EQ(button->iconSize(), g.size);
    const QIcon icon = button->icon();
    ASSERT_FALSE(icon.isNull());
    // The ratio of 1.0 asks for one image pixel per logical pixel, so the size comparison below
    // holds on a high-density screen too.
    const QImage normal = icon.pixmap(g.size, 1.0, QIcon::Normal).toImage();
    const QImage greyed = icon.pixmap(g.size, 1.0, QIcon::Disabled).toImage();
    EXPECT_EQ(normal.size(), g.size);
    EXPECT_EQ(greyed.size(), g.size);
    EXPECT_NE(normal, greyed);
    // Green in the normal image, no green in the greyed one; at most 16 colours each.
    bool normalGreen = false;
    bool greyedGreen = false;
    // Both images add to this one set, so the limit of 16 applies to their colours taken together:
    // 10 in the normal image and 8 different ones in the greyed one make 18 and fail. Fully
    // transparent pixels are left out.
    QSet<QRgb> colours;
    for (int y = 0; y < g.size.height(); ++y) {
      for (int x = 0; x < g.size.width(); ++x) {
        const QColor n = normal.pixelColor(x, y);
        const QColor d = greyed.pixelColor(x, y);
        if (n.alpha() > 0) colours.insert(n.rgba());
        if (d.alpha() > 0) colours.insert(d.rgba());
        // Only a pure green brighter than 100 counts: (0, 128, 0) does, while (10, 128, 0) and (0,
        // 90, 0) do not. One such pixel is enough.
        normalGreen |= n.alpha() > 0 && n.green() > 100 && n.red() == 0 && n.blue() == 0;
        // A grey has equal channels, as in (192, 192, 192), so a green value above the red one
        // betrays a remaining tint.
        greyedGreen |= d.alpha() > 0 && d.green() > d.red();
      }
    }
    EXPECT_TRUE(normalGreen);
    EXPECT_FALSE(greyedGreen);
    EXPECT_LE(colours.size(), 16);
    // Kept for the comparisons after the loop, where the drawings of different buttons are set
    // against each other.
    if (std::string(g.button) == "VerifyBtn") verifyNormal = normal;
    if (std::string(g.button) == "BitBtn1") arrowsNormal = normal;
  }
  // The tick and the arrows are different drawings; "Reindexação dos Indices" shares the tick.
  EXPECT_NE(verifyNormal, arrowsNormal);
  EXPECT_EQ(Find<QPushButton>("BitBtn3")->icon().pixmap(18, 18).toImage(), verifyNormal);
  // BitBtn1 has an empty caption, so the tooltip is the only text that tells the user what it
  // does.
  EXPECT_EQ(Find<QPushButton>("BitBtn1")->toolTip(), QStringLiteral("Localizar Tabela"));
}

// Walks Qt's focus chain, which is a ring through all the widgets, whether or not they accept the
// Tab key. The walk starts at ExitBtn and ends on coming back to it; the body runs before the test
// because the start and the end are the same widget.
TEST_F(MainWindowLayoutTest, TabOrderRunsFromSairThroughTheReorganizerGroup) {
  const QStringList expected = {"ExitBtn",   "AliasCombo", "TableCombo", "TableLocEdit",
                                "BitBtn1",   "VerifyBtn",  "RebuildBtn", "BitBtn3"};
  QStringList order;
  QWidget* widget = form_->ExitBtn;
  do {
    // The policy is tested as a bit, since StrongFocus and WheelFocus contain TabFocus. The window
    // comparison leaves out widgets that belong to another top-level window, such as a combo box's
    // drop-down list.
    if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->window() == form_.get()) {
      order << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  } while (widget != form_->ExitBtn);
  EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace repair::testing
