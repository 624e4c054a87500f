/*
 * Sets the display name, which ShowException uses as its caption, and the fallback families for
 * "MS Sans Serif", listed in order of preference.
 */
#include "platform/application.h"

#include <QFont>
#include <QGuiApplication>
#include <QStringList>

namespace platform {

void InitializeApplication() {
  QGuiApplication::setApplicationDisplayName(QStringLiteral("reindexar"));
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                              QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
}

}  // namespace platform
