#pragma once
// The save dialog: the file name the operator confirms, proposed in an initial folder, with a
// default extension added to a name typed without one and a list of filters. The dialog asks
// nothing about an existing file; its callers ask.
//
// While a SaveDialogSeam exists no dialog is shown: each run is recorded with its settings and
// answered as the test set it, like the message boxes' BoxSeam.
#include <QString>
#include <deque>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace platform {

class TSaveDialog {
 public:
  // The bytes of the folder to open in; a name that is not UTF-8 is shown decoded.
  std::string InitialDir;
  // The proposed name before Execute, the chosen file with its folder, as shown, after it.
  QString FileName;
  // The bytes of the chosen file after Execute: in the initial folder, the folder's own bytes
  // followed by the name the operator typed.
  std::string FilePath;
  QString DefaultExt;
  // Pairs of a description and its pattern, all separated by "|", as
  // "Arquivo INI (*.ini)|*.ini|Todos os Arquivos (*.*)|*.*".
  QString Filter;
  // The filter shown first, counted from 1.
  int FilterIndex = 1;

  // Shows the dialog modally over owner; true when the operator confirmed a file name, which
  // FileName and FilePath then hold.
  bool Execute(QWidget* owner);
};

// What the dialog was showing when a test answered it.
struct ShownSaveDialog {
  QString initialDir;  // as shown
  QString fileName;
  QString defaultExt;
  QString filter;
  int filterIndex;
};

class SaveDialogSeam {
 public:
  SaveDialogSeam();
  ~SaveDialogSeam();
  SaveDialogSeam(const SaveDialogSeam&) = delete;
  SaveDialogSeam& operator=(const SaveDialogSeam&) = delete;

  // The next run confirms `name` as typed: a name without a folder lies in the initial folder,
  // and one without an extension gets the default one. An empty name confirms the proposed one.
  void SetNextChoice(const QString& name = {});
  // The next run is cancelled.
  void SetNextCancel();
  const std::vector<ShownSaveDialog>& Shown() const { return shown_; }

  static SaveDialogSeam* Active();
  // Records a run and gives the chosen file, or nothing for a cancel (also when no answer is
  // queued).
  std::optional<QString> Answer(const TSaveDialog& dialog);

 private:
  std::vector<ShownSaveDialog> shown_;
  std::deque<std::optional<QString>> answers_;
  SaveDialogSeam* previous_;
};

// The file name a dialog gives for a typed name: in the initial folder unless it names its
// own, with the default extension unless it has one.
QString ChosenFileName(const QString& typed, const QString& initialDir, const QString& defaultExt);

}  // namespace platform
