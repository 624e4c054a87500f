#include "platform/native_names.h"

#include <QByteArray>
#include <QFile>
#include <QVariant>

namespace platform {

namespace {

// The data role of a list line that keeps the bytes of the name it shows.
constexpr int kNameBytesRole = Qt::UserRole;

// The property of an edit that keeps the bytes of the name it shows.
constexpr char kNameBytes[] = "nameBytes";

// The length of the valid UTF-8 sequence at the start of text, or 0 when it begins with a byte
// that starts none (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

QString ShownText(std::string_view bytes) {
  QString shown;
  shown.reserve(static_cast<qsizetype>(bytes.size()));
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t length = Utf8SequenceLength(bytes.substr(i));
    if (length == 0) {
      shown += QChar(static_cast<unsigned char>(bytes[i]));
      ++i;
    } else {
      shown += QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(length));
      i += length;
    }
  }
  return shown;
}

void AddName(QComboBox* combo, const std::string& bytes) {
  combo->addItem(ShownText(bytes), QByteArray::fromStdString(bytes));
}

std::string SelectedName(const QComboBox* combo) {
  if (combo->currentIndex() < 0) return {};
  return combo->currentData().toByteArray().toStdString();
}

void SetName(QLineEdit* edit, const std::string& bytes) {
  edit->setText(ShownText(bytes));
  edit->setProperty(kNameBytes, QByteArray::fromStdString(bytes));
}

std::string NameOf(const QLineEdit* edit) {
  const QVariant bytes = edit->property(kNameBytes);
  // Text set without its bytes (the layout's, or cleared) stands for itself.
  if (!bytes.isValid() || ShownText(bytes.toByteArray().toStdString()) != edit->text()) {
    return edit->text().toStdString();
  }
  return bytes.toByteArray().toStdString();
}

QListWidgetItem* AddName(QListWidget* list, const std::string& bytes) {
  auto* line = new QListWidgetItem(ShownText(bytes), list);
  line->setData(kNameBytesRole, QByteArray::fromStdString(bytes));
  return line;
}

std::string NameOf(const QListWidgetItem* item) {
  const QVariant bytes = item->data(kNameBytesRole);
  if (!bytes.isValid()) return item->text().toStdString();
  return bytes.toByteArray().toStdString();
}

std::string PathBytes(const QString& path, const QString& shownFolder, const std::string& folder) {
  // Both folders without their closing separators; the root stands for itself.
  QString shown = shownFolder;
  while (shown.endsWith(QLatin1Char('/'))) shown.chop(1);
  std::string bytes = folder;
  while (!bytes.empty() && bytes.back() == '/') bytes.pop_back();
  const bool underFolder = !bytes.empty() && !shown.isEmpty() && path.startsWith(shown) &&
                           (path.size() == shown.size() || path[shown.size()] == QLatin1Char('/'));
  if (!underFolder) return QFile::encodeName(path).toStdString();
  return bytes + QFile::encodeName(path.mid(shown.size())).toStdString();
}

}  // namespace platform
