#include "indexes/zembrit01.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/access/dbtables.h"
#include "engine/session/config.h"
#include "forms/glyphs.h"
#include "indexes/reind02.h"
#include "indexes/result_list_delegate.h"
#include "platform/message_dlg.h"
#include "platform/native_names.h"
#include "platform/shell.h"
#include "platform/window_placement.h"
#include "platform/error_box.h"
#include "rtl/exceptions.h"
#include "rtl/inifile.h"
#include "rtl/text_file.h"
#include "rtl/try_finally.h"

TfrmReindexar1* frmReindexar1 = nullptr;

namespace {

constexpr const char* kSettingsFileName = "zembrit.ini";
constexpr const char* kSettingsSection = "Main";
constexpr const char* kSettingsKey = "Database";

// The line of the alias `name`: the one with exactly its bytes, else the first that shows the
// same name without regard to case; -1 when none.
int IndexOfName(const QListWidget* list, const std::string& name) {
  for (int i = 0; i < list->count(); ++i) {
    if (platform::NameOf(list->item(i)) == name) return i;
  }
  const QString shown = platform::ShownText(name);
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->text().compare(shown, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

}  // namespace

std::string SettingsFilePath() {
  // The engine configuration's own folder: $REINDEXAR_ENGINE_CFG's, else
  // $XDG_CONFIG_HOME/reindexar/, else ~/.config/reindexar/. With none of these known, the
  // current folder.
  const std::filesystem::path config = engine::EngineConfigPath();
  return (config.parent_path() / kSettingsFileName).string();
}

TfrmReindexar1::TfrmReindexar1(QWidget* parent)
    : QDialog(parent), AliasDriverName([](const std::string& alias) {
        return engine::Session().GetAliasDriverName(alias);
      }) {
  forms::InitGlyphs();
  setupUi(this);
  // A fixed single border with a caption and no border icons; the menu bar above the client
  // area of 635 x 342.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  layout()->setMenuBar(MainMenu1);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Button));
  setPalette(palette);
  setAutoFillBackground(true);

  // The right column takes what the splitters leave it, down to the narrowest column.
  Panel4->setMinimumWidth(platform::TSplitter::kMinSize);
  StatusBar1->SetPanelWidths({200, 150, 100, 50});
  dsDatabases->SetItemHeight(13);
  dsIndices->setItemDelegate(new ResultListDelegate(dsIndices));
  dsReindexados->setItemDelegate(new ResultListDelegate(dsReindexados));

  SaveDialog1.DefaultExt = QStringLiteral("ini");
  SaveDialog1.FileName = QStringLiteral("_index.ini");
  SaveDialog1.Filter = QStringLiteral(
      "Arquivo INI (*.ini)|*.ini|Arquivo Texto (*.txt)|*.txt|Todos os Arquivos (*.*)|*.*");
  SaveDialog1.FilterIndex = 1;

  adjustSize();
  // Once: later showings keep the place the window was left at.
  platform::CentreOnScreenWhenFirstShown(this);
  ConnectHandlers();
  ConnectRuns();
}

void TfrmReindexar1::ConnectHandlers() {
  using platform::Guarded;
  connect(Sair1, &QAction::triggered, this, Guarded(this, &TfrmReindexar1::Sair1Click));
  connect(BitBtn1, &QPushButton::clicked, this, Guarded(this, &TfrmReindexar1::BitBtn1Click));
  connect(Explorar1, &QAction::triggered, this, Guarded(this, &TfrmReindexar1::Explorar1Click));
  connect(Salvandices1, &QAction::triggered, this,
          Guarded(this, &TfrmReindexar1::Salvandices1Click));
  connect(GeraIndicesSQL1, &QAction::triggered, this,
          Guarded(this, &TfrmReindexar1::GeraIndicesSQL1Click));
  connect(dsDatabases, &platform::TListBox::Click, this,
          Guarded(this, &TfrmReindexar1::dsDatabasesClick));
  connect(dsDatabases, &platform::TListBox::MouseDown, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
            platform::RunGuarded([&] { dsDatabasesMouseDown(button, shift, x, y); });
          });
}

void TfrmReindexar1::SetPanelText(int panel, const QString& text) {
  StatusBar1->SetPanelText(panel, text);
}

QString TfrmReindexar1::PanelText(int panel) const { return StatusBar1->PanelText(panel); }

std::optional<std::string> TfrmReindexar1::SelectedAlias() const {
  const int at = dsDatabases->ItemIndex();
  if (at < 0) return std::nullopt;
  return platform::NameOf(dsDatabases->item(at));
}

void TfrmReindexar1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) platform::RunGuarded([this] { FormShow(); });
}

void TfrmReindexar1::FormShow() {
  FRunning = false;
  FCancel = false;
  dsDatabases->clear();
  {
    std::vector<std::string> names;
    engine::Session().GetAliasNames(names);
    for (const std::string& name : names) {
      if (AliasDriverName(name) == engine::kStandardType) {
        platform::AddName(dsDatabases, name);
      }
    }
  }
  const rtl::TIniFile settings(SettingsFilePath());
  const std::string remembered = settings.ReadString(kSettingsSection, kSettingsKey, "");
  dsDatabases->SetItemIndex(remembered.empty() ? -1 : IndexOfName(dsDatabases, remembered));
  dsDatabasesClick();
}

void TfrmReindexar1::FormClose() {
  if (FRunning) rtl::Abort();
  rtl::TryFinally(
      [this] {
        const std::optional<std::string> alias = SelectedAlias();
        if (!alias) return;
        const std::string path = SettingsFilePath();
        // The folder is made by the first write that needs it; when it cannot be, the write
        // below says so.
        std::error_code ignored;
        const auto folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
        rtl::TIniFile settings(path);
        settings.WriteString(kSettingsSection, kSettingsKey, *alias);
      },
      [this] { dsDatabases->clear(); });
}

void TfrmReindexar1::closeEvent(QCloseEvent* event) {
  bool closes = true;
  try {
    FormClose();
  } catch (const rtl::EAbort&) {
    closes = false;
  } catch (const std::exception& error) {
    // A settings file that cannot be written is reported, and the window closes all the same:
    // nobody is kept in a window by a file.
    platform::ShowException(error);
  }
  if (!closes) {
    event->ignore();
    return;
  }
  event->accept();
  QDialog::reject();
}

void TfrmReindexar1::reject() { close(); }

void TfrmReindexar1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // Esc presses "Cancela" while it can take the focus, and does nothing else.
    if (btCancela->isVisible() && btCancela->isEnabled()) btCancela->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmReindexar1::Close() {
  closeRequested_ = true;
  QMetaObject::invokeMethod(this, &TfrmReindexar1::CarryOutCloseRequest, Qt::QueuedConnection);
}

void TfrmReindexar1::CarryOutCloseRequest() {
  if (!closeRequested_ || FRunning) return;
  closeRequested_ = false;
  close();
}

void TfrmReindexar1::Sair1Click() { Close(); }

void TfrmReindexar1::BitBtn1Click() { Close(); }

void TfrmReindexar1::dsDatabasesClick() {
  if (const std::optional<std::string> alias = SelectedAlias()) {
    SetPanelText(kPanelDatabase, QStringLiteral("Database: ") + platform::ShownText(*alias));
  }
}

void TfrmReindexar1::dsDatabasesMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                                          int y) {
  if (button != Qt::RightButton) return;
  const QPoint point(x, y);
  const int at = dsDatabases->ItemAtPos(point);
  if (at >= 0) dsDatabases->SetItemIndex(at);
  dsDatabasesClick();
  PopupMenu1->popup(dsDatabases->viewport()->mapToGlobal(point));
}

void TfrmReindexar1::Explorar1Click() {
  const std::optional<std::string> alias = SelectedAlias();
  if (!alias) return;
  platform::ExploreFolder(GetAliasPath(*alias));
}

std::optional<std::string> TfrmReindexar1::ChooseFile(const std::string& alias,
                                                      const QString& proposed) {
  SaveDialog1.InitialDir = GetAliasPath(alias);
  SaveDialog1.FileName = proposed;
  if (!SaveDialog1.Execute(this)) return std::nullopt;
  const std::string chosen = SaveDialog1.FilePath;
  std::error_code unknown;  // a file that cannot be looked at is not asked about
  if (std::filesystem::exists(chosen, unknown) &&
      platform::MessageDlg(QStringLiteral("Arquivo ") + platform::ShownText(chosen) +
                               QStringLiteral(" já existe. Regravar ?"),
                           platform::TMsgDlgType::mtConfirmation,
                           platform::mbYes | platform::mbNo) != platform::mrYes) {
    rtl::Abort();
  }
  return chosen;
}

void TfrmReindexar1::Salvandices1Click() {
  const std::optional<std::string> alias = SelectedAlias();
  if (!alias) return;
  const std::optional<std::string> file = ChooseFile(*alias, QStringLiteral("_index"));
  if (!file) return;
  SaveIndexFile(*alias, *file);
}

void TfrmReindexar1::GeraIndicesSQL1Click() {
  if (FRunning) rtl::Abort();
  const std::optional<std::string> alias = SelectedAlias();
  if (!alias) return;
  const std::optional<std::string> file = ChooseFile(*alias, QStringLiteral("_index.sql"));
  if (!file) return;
  // The tables are listed before the file is opened, so an alias that cannot be opened
  // leaves the file as it was.
  std::vector<std::string> tables;
  engine::Session().GetTableNames(*alias, "*", true, false, tables);
  if (Table1.Active()) Table1.Close();
  rtl::TTextFile script(*file);
  std::vector<std::string> lines;
  for (const std::string& table : tables) {
    lines.clear();
    Table1.SetDatabaseName(*alias);
    Table1.SetTableName(table);
    MakeCreateIndexSQL(Table1, lines);
    for (const std::string& line : lines) script.WriteLn(line);
  }
  script.Close();
}
