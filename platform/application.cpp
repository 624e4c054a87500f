#include "platform/application.h"

#include <QCoreApplication>
#include <QFont>
#include <QStringList>

namespace platform {

void InitializeApplication() {
  QCoreApplication::setApplicationName(QStringLiteral("reindexar"));
  // "MS Sans Serif" is not on Linux systems. Liberation Sans has the widths of the face the
  // layouts were drawn for, so every caption fits its label; the others are nearest after it.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                              QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
}

}  // namespace platform
