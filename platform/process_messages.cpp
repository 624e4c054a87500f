/*
 * Drains Qt's event queue on the calling thread without waiting for more.
 */
#include "platform/process_messages.h"

#include <QCoreApplication>

namespace platform {

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace platform
