#include "platform/save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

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
    return true;
  }
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setDirectory(InitialDir);
  dialog.setDefaultSuffix(DefaultExt);
  const QStringList filters = NameFilters(Filter);
  dialog.setNameFilters(filters);
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[FilterIndex - 1]);
  }
  dialog.selectFile(FileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().first();
  return true;
}

SaveDialogSeam::SaveDialogSeam() : previous_(g_active) { g_active = this; }

SaveDialogSeam::~SaveDialogSeam() { g_active = previous_; }

SaveDialogSeam* SaveDialogSeam::Active() { return g_active; }

void SaveDialogSeam::SetNextChoice(const QString& name) { answers_.push_back(name); }

void SaveDialogSeam::SetNextCancel() { answers_.push_back(std::nullopt); }

std::optional<QString> SaveDialogSeam::Answer(const TSaveDialog& dialog) {
  shown_.push_back({dialog.InitialDir, dialog.FileName, dialog.DefaultExt, dialog.Filter,
                    dialog.FilterIndex});
  if (answers_.empty()) return std::nullopt;
  const std::optional<QString> answer = answers_.front();
  answers_.pop_front();
  if (!answer) return std::nullopt;
  const QString typed = answer->isEmpty() ? dialog.FileName : *answer;
  return ChosenFileName(typed, dialog.InitialDir, dialog.DefaultExt);
}

}  // namespace platform
