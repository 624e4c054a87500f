#pragma once
// Names of folders, tables and aliases are bytes on Linux, not always UTF-8 (a folder copied
// from an older system may be named in Latin-1). The windows keep each name's bytes with the
// widget that shows it, hand those bytes back to the engine, and decode them only to show.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QString>
#include <string>
#include <string_view>

namespace platform {

// The text to show for bytes: each valid UTF-8 sequence as its character, every other byte as
// the Latin-1 character of that value. Messages that carry a name decode the same way.
QString ShownText(std::string_view bytes);

// Appends an item that shows the name and keeps its bytes.
void AddName(QComboBox* combo, const std::string& bytes);
// The bytes of the selected item's name; empty when none is selected.
std::string SelectedName(const QComboBox* combo);

// Shows a name (a path, say) in the edit and keeps its bytes.
void SetName(QLineEdit* edit, const std::string& bytes);
// The bytes of the name the edit shows; text set otherwise (the layout's) as its UTF-8.
std::string NameOf(const QLineEdit* edit);

// Appends a line that shows the name and keeps its bytes, and gives the line.
QListWidgetItem* AddName(QListWidget* list, const std::string& bytes);
// The bytes of a line's name; a line added otherwise (with text only) as its text's UTF-8.
std::string NameOf(const QListWidgetItem* item);

// The bytes of a path a file dialog gave back after it showed `folder` as `shownFolder`: a
// path under the shown folder is the folder's own bytes followed by the rest (the name the
// operator typed) as UTF-8; any other path is its UTF-8.
std::string PathBytes(const QString& path, const QString& shownFolder, const std::string& folder);

}  // namespace platform
