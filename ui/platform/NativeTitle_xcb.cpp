/*
 * Blanks a window's title by writing to the X server over Qt's own connection. The atoms are
 * looked up first, each with a blocking round trip, then zero-length values replace both the UTF-8
 * title and the older WM_NAME.
 */
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ui/platform/NativeTitle.h"

namespace lanxitong {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  // No reply means the request failed; the caller sees that as XCB_ATOM_NONE. The reply belongs to
  // this function, and free accepts null.
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

void showEmptyNativeTitle(QWidget* window) {
  // Other platforms than X11 (offscreen, Wayland) keep Qt's title.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
  const xcb_atom_t netWmName = internAtom(connection, "_NET_WM_NAME");
  if (utf8 != XCB_ATOM_NONE && netWmName != XCB_ATOM_NONE) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, netWmName, utf8, 8, 0, "");
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      0, "");
  // xcb only queues the property changes; without the flush they could sit unsent.
  xcb_flush(connection);
}

}  // namespace lanxitong
