#include "platform/save_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/native_names.h"

namespace platform {
namespace {

SaveDialogSeam* g_active = nullptr;

// "Description|pattern|..." as the file dialog's filters: each description, which names its
// patterns itself.
QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << (parts[i].contains(QLatin1Char('('))
                    ? parts[i]
                    : parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
  }
  return filters;
}

// Qt's file dialog names folders by QString, which bytes that are not UTF-8 do not pass
// through. Such a folder is shown through a link to it, named as the folder is shown, in a
// folder of its own that lasts as long as the dialog.
class ShownFolder {
 public:
  explicit ShownFolder(const std::string& folder) : path_(ShownText(folder)) {
    if (folder.empty() || QFile::encodeName(path_).toStdString() == folder) return;
    std::error_code failed;
    std::string target = std::filesystem::absolute(folder, failed).string();
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    const std::string name = std::filesystem::path(target).filename().string();
    if (failed || name.empty() || !links_.emplace().isValid()) return;
    const QString link = links_->path() + QLatin1Char('/') + ShownText(name);
    std::filesystem::create_directory_symlink(target, QFile::encodeName(link).toStdString(),
                                              failed);
    if (!failed) path_ = link + QLatin1Char('/');
  }
  // The folder as the dialog is given it.
  const QString& Path() const { return path_; }

 private:
  // Removed with the link in it, never what the link leads to.
  std::optional<QTemporaryDir> links_;
  QString path_;
};

}  // namespace

QString ChosenFileName(const QString& typed, const QString& initialDir,
                       const QString& defaultExt) {
  QString name = QFileInfo(typed).isAbsolute() ? typed : QDir(initialDir).filePath(typed);
  if (!defaultExt.isEmpty() && QFileInfo(name).suffix().isEmpty()) {
    name += QLatin1Char('.') + defaultExt;
  }
  return name;
}

bool TSaveDialog::Execute(QWidget* owner) {
  if (SaveDialogSeam* seam = SaveDialogSeam::Active()) {
    const std::optional<QString> chosen = seam->Answer(*this);
    if (!chosen) return false;
    FileName = *chosen;
    FilePath = PathBytes(FileName, ShownText(InitialDir), InitialDir);
    return true;
  }
  const ShownFolder folder(InitialDir);
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setOption(QFileDialog::DontResolveSymlinks, true);
  dialog.setDirectory(folder.Path());
  dialog.setDefaultSuffix(DefaultExt);
  const QStringList filters = NameFilters(Filter);
  dialog.setNameFilters(filters);
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[FilterIndex - 1]);
  }
  dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().first();
  FilePath = PathBytes(FileName, folder.Path(), InitialDir);
  return true;
}

SaveDialogSeam::SaveDialogSeam() : previous_(g_active) { g_active = this; }

SaveDialogSeam::~SaveDialogSeam() { g_active = previous_; }

SaveDialogSeam* SaveDialogSeam::Active() { return g_active; }

void SaveDialogSeam::SetNextChoice(const QString& name) { answers_.push_back(name); }

void SaveDialogSeam::SetNextCancel() { answers_.push_back(std::nullopt); }

std::optional<QString> SaveDialogSeam::Answer(const TSaveDialog& dialog) {
  shown_.push_back({ShownText(dialog.InitialDir), dialog.FileName, dialog.DefaultExt, dialog.Filter,
                    dialog.FilterIndex});
  if (answers_.empty()) return std::nullopt;
  const std::optional<QString> answer = answers_.front();
  answers_.pop_front();
  if (!answer) return std::nullopt;
  const QString typed = answer->isEmpty() ? dialog.FileName : *answer;
  return ChosenFileName(typed, ShownText(dialog.InitialDir), dialog.DefaultExt);
}

}  // namespace platform
