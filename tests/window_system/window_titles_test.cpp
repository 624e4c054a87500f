// The titles the window system is given for the program's windows: exactly their captions,
// with nothing added, and the standard error box with its own caption. Runs on a real X server
// (the test is started under xvfb-run with the xcb platform).
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "indexes/zembrit01.h"
#include "platform/error_box.h"
#include "repair/main.h"
#include "rtl/exceptions.h"
#include "tests/engine/engine_fixture.h"
#include "tests/platform/modal_answer.h"

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  if (!reply) return XCB_ATOM_NONE;
  return reply->atom;
}

// The window's title as the window manager reads it: _NET_WM_NAME, UTF-8 text.
QString NetWmName(const QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr) return QStringLiteral("<no X connection>");
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                       Atom(connection, "_NET_WM_NAME"), Atom(connection, "UTF8_STRING"), 0, 1024);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  if (!reply) return QStringLiteral("<no reply>");
  return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
}

class WindowTitlesTest : public engine::testing::EngineTest {};

TEST_F(WindowTitlesTest, TheWindowSystemIsGivenExactlyTheCaptions) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  WriteConfig("");
  TfrmReindexar mainWindow;
  TfrmReindexar1 indexWindow;
  mainWindow.show();
  indexWindow.show();
  QApplication::processEvents();
  EXPECT_EQ(NetWmName(mainWindow).toStdString(), "Reorganizador e Reindexador de Tabelas Paradox");
  EXPECT_EQ(NetWmName(indexWindow).toStdString(), "Reindexação");

  QString errorBoxTitle;
  platform::testing::WhenModalShown([&](QWidget* modal) {
    errorBoxTitle = NetWmName(*modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) box->buttons().front()->click();
  });
  platform::ShowException(rtl::Exception("Tabela não encontrada"));
  EXPECT_EQ(errorBoxTitle.toStdString(), "reindexar");
}

}  // namespace
