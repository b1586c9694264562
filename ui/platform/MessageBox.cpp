#include "ui/platform/Dialogs.h"

#include <QGuiApplication>
#include <QPushButton>

#if defined(LANXITONG_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

#include "ui/platform/Application.h"

namespace lanxitong {

namespace {

#if defined(LANXITONG_HAVE_XCB)
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}
#endif

// Qt never gives a window an empty title on screen: for an empty one it tells
// the window manager the application's name (the executable's, "lanxitong")
// instead. On X11 the title properties are set back to the empty text here,
// once the native window exists; other platforms keep Qt's title.
void ShowEmptyNativeTitle(QWidget* window) {
#if defined(LANXITONG_HAVE_XCB)
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t utf8 = InternAtom(connection, "UTF8_STRING");
  const xcb_atom_t netWmName = InternAtom(connection, "_NET_WM_NAME");
  if (utf8 != XCB_ATOM_NONE && netWmName != XCB_ATOM_NONE) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netWmName, utf8, 8, 0, "");
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      0, "");
  xcb_flush(connection);
#else
  static_cast<void>(window);
#endif
}

}  // namespace

void ShowBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
             const QString& buttonText) {
  QMessageBox box(icon, caption, text, QMessageBox::NoButton);
  QPushButton* button = box.addButton(buttonText, QMessageBox::AcceptRole);
  box.setDefaultButton(button);
  box.setEscapeButton(button);
  // Plain text: messages come from failures and files, never markup.
  box.setTextFormat(Qt::PlainText);
  if (caption.isEmpty()) {
    box.winId();  // the native window, with Qt's title
    ShowEmptyNativeTitle(&box);
  }
  // With no parent, the box centres itself in the work area of the screen.
  box.exec();
}

void ShowMessage(const QString& text) {
  ShowBox(QMessageBox::NoIcon, Application ? Application->Title : QString(), text,
          QStringLiteral("OK"));
}

}  // namespace lanxitong
