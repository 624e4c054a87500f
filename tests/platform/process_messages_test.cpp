// Pending events are handled from inside an operation that does not return to the event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include "platform/process_messages.h"

namespace platform {
namespace {

TEST(ProcessMessagesTest, HandlesPostedEventsAndDueTimersThenReturns) {
  QPushButton button;
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  // A click that waits in the queue, as one made while an operation runs.
  QTimer::singleShot(0, &button, [&] { button.click(); });
  int posted = 0;
  QObject receiver;
  QObject::connect(&receiver, &QObject::objectNameChanged, [&] { ++posted; });
  QMetaObject::invokeMethod(&receiver, [&] { receiver.setObjectName("x"); }, Qt::QueuedConnection);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(posted, 0);
  ProcessMessages();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(posted, 1);
  // Nothing pending: it returns at once, and nothing runs twice.
  ProcessMessages();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(posted, 1);
}

}  // namespace
}  // namespace platform
