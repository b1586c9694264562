// displayFound where Qt shows windows through an X11 or a Wayland server.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/platform/Display.h"

#if defined(LANXITONG_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace lanxitong {

namespace {

const char* nonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Whether a Wayland compositor accepts a connection on the socket that
// `display` names: an absolute path, or a name in XDG_RUNTIME_DIR (as
// libwayland-client resolves it).
bool waylandAnswers(const char* display) {
  std::string path = display;
  if (path.front() != '/') {
    const char* runtime = nonEmptyVariable("XDG_RUNTIME_DIR");
    if (!runtime) return false;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Whether the X server that `display` names accepts a connection, by the
// library Qt's own X11 support uses (authorisation included).
bool x11Answers(const char* display) {
#if defined(LANXITONG_HAVE_XCB)
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const bool connected = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return connected;
#else
  static_cast<void>(display);
  return true;  // Qt's own connection tells
#endif
}

}  // namespace

bool displayFound() {
  // A platform chosen by name (offscreen, vnc, wayland...), or a Wayland
  // connection handed down by the parent: Qt reports what fails there.
  if (nonEmptyVariable("QT_QPA_PLATFORM") || nonEmptyVariable("WAYLAND_SOCKET")) return true;
  const char* wayland = nonEmptyVariable("WAYLAND_DISPLAY");
  const char* x11 = nonEmptyVariable("DISPLAY");
  if ((wayland && waylandAnswers(wayland)) || (x11 && x11Answers(x11))) return true;

  std::string reason;
  if (!wayland && !x11) {
    reason = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  } else {
    reason = "cannot connect to";
    if (x11) reason += std::string(" DISPLAY=") + x11;
    if (x11 && wayland) reason += " or";
    if (wayland) reason += std::string(" WAYLAND_DISPLAY=") + wayland;
  }
  std::fprintf(stderr,
               "lanxitong: no display found (%s); the window needs an X11 or Wayland desktop\n",
               reason.c_str());
  return false;
}

}  // namespace lanxitong
