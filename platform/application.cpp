#include "platform/application.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace platform {

void InitializeApplication() {
  QCoreApplication::setApplicationName(QStringLiteral("reindexar"));
  // "MS Sans Serif" is not on Linux systems. Liberation Sans has the widths of the face the
  // layouts were drawn for, so every caption fits its label; the others are nearest after it.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                              QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
  // The program speaks Brazilian Portuguese whatever the desktop's language, so the texts Qt
  // draws itself (the save dialog's title, labels and buttons) are taken in Portuguese too.
  // Without the translation installed they stay in English.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace platform
