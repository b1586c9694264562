#!/usr/bin/python3
# Listens on AT-SPI, as a screen reader does, while the window program runs a
# query or presses 软件更新, and checks that each outcome reaches assistive
# technology without moving the focus: the focused button (查询, or
# 软件更新) gets the outcome as its accessible description (a result's
# balance line first), and no other control takes the focus. A query that
# starts is told the same way ("正在查询 <number>…"), and each change of the
# status line is one text-changed event. Also: the window itself is a frame,
# the number box is named by its label 澜溪通号 (not by the number in it),
# and the maker's address on the 关于 page has a name and a text interface.
# Run inside a D-Bus session on an X display (atspi-outcome.sh sets both up).
#   atspi-outcome.py WINDOW_DRIVER STANDIN_SERVER
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi
from gi.repository import GLib

driver, standin = sys.argv[1], sys.argv[2]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


events = []
# Roles of the top-level objects (just below the application) the events came from.
top_level_roles = set()
# The maker's address as the 关于 page exposes it: (name, text).
address = []
# The number box's name, asked while it holds a number.
box_names = []
# Text changes of the status line (a label): (kind, text).
status_changes = []


# Roles are compared as pyatspi's constants: their names are at-spi2-core's
# and change between its releases (a button is "push button" in 2.46,
# "button" in 2.56).
def top_level_role(accessible):
    while accessible.parent is not None and accessible.parent.getRole() != pyatspi.ROLE_APPLICATION:
        accessible = accessible.parent
    return accessible.getRole()


def find_address(accessible, depth=0):
    if accessible is None or depth > 12:
        return None
    try:
        if accessible.name == "主页地址":
            return accessible
        for child in accessible:
            found = find_address(child, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def listen(event):
    try:
        app = event.host_application.name if event.host_application else ""
    except Exception:
        app = ""
    if "lanxitong" not in app:
        return
    try:
        source = event.source
        if event.type.startswith("object:text-changed"):
            kind = event.type.split(":")[-1]
            if source.getRole() == pyatspi.ROLE_LABEL:
                status_changes.append((kind, str(event.any_data)))
            elif (not box_names and kind == "insert" and source.parent is not None and
                  source.parent.getRole() == pyatspi.ROLE_COMBO_BOX):
                # The box's edit took the number: the box, its parent, holds it.
                box_names.append((source.parent.name, str(event.any_data)))
            return
        role, name = source.getRole(), source.name
        description = source.description
        top_level_roles.add(top_level_role(source))
        if not address:
            found = find_address(event.host_application)
            if found is not None:
                text = found.queryText()
                address.append((found.name, text.getText(0, text.characterCount)))
    except Exception:
        return
    events.append((event.type, event.detail1, role, name, description))


pyatspi.Registry.registerEventListener(
    listen, "object:state-changed:focused", "object:property-change:accessible-description",
    "object:text-changed")


def run(arguments):
    """Runs the window program once and gathers its AT-SPI events."""
    del events[:]
    del status_changes[:]
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    with tempfile.TemporaryDirectory() as folder:
        program = subprocess.Popen(
            [driver, "--ini", os.path.join(folder, "Config.ini"), "--linger", "1500"] + arguments,
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

        def ended():
            if program.poll() is None:
                return True
            # Events still on the bus arrive within a moment.
            GLib.timeout_add(500, lambda: pyatspi.Registry.stop())
            return False

        GLib.timeout_add(50, ended)
        GLib.timeout_add(60000, lambda: pyatspi.Registry.stop())
        pyatspi.Registry.start()
        return program.stdout.read().decode().strip()


failures = 0


def check(what, arguments, button, expected, changes=2):
    """The outcome `expected` (a function of the status line's text) is heard as
    `button`'s description, and the focus, once on `button`, stays there; the
    status line changed `changes` times (a query: it runs, it ended), each
    change one text-changed event, an insertion."""
    global failures
    status = run(arguments)
    want = expected(status)
    heard = [e for e in events if e[0].endswith("accessible-description") and
             e[2] == pyatspi.ROLE_PUSH_BUTTON and e[3] == button and e[4] == want]
    focused = [e[3] for e in events if e[0].endswith("focused") and e[1] == 1]
    after = focused[focused.index(button) + 1:] if button in focused else None
    print(f"{what}: status {status!r} | heard {bool(heard)} | focus {focused} | "
          f"status line {status_changes}")
    if not want or not heard:
        print(f"FAIL {what}: {want!r} not heard as {button}'s description; events: {events[-6:]}")
        failures += 1
    if after is None or after:
        print(f"FAIL {what}: the focus did not stay on {button}: {focused}")
        failures += 1
    if len(status_changes) != changes or any(kind != "insert" for kind, _ in status_changes):
        print(f"FAIL {what}: {changes} change(s) of the status line, "
              f"heard as {status_changes}")
        failures += 1
    return status


def check_start(what, arguments, card, outcome):
    """While the query runs (a server that answers late), 查询's description
    says so, and then tells the outcome."""
    global failures
    check(what, arguments, "查询", outcome)
    descriptions = [e[4] for e in events if e[0].endswith("accessible-description") and
                    e[2] == pyatspi.ROLE_PUSH_BUTTON and e[3] == "查询"]
    running = f"正在查询 {card}…"
    print(f"{what}: 查询's descriptions {descriptions}")
    if running not in descriptions or descriptions.index(running) != 0:
        print(f"FAIL {what}: {running!r} not heard first as 查询's description")
        failures += 1


def serve(reply, delay=0.0):
    """A one-connection-at-a-time loopback server that answers `reply` to
    anything, `delay` seconds after the request came; its listening socket."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)

    def loop():
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            with connection:
                connection.settimeout(5)
                try:
                    connection.recv(65536)
                    time.sleep(delay)
                    connection.sendall(reply)
                except OSError:
                    pass

    threading.Thread(target=loop, daemon=True).start()
    return listener


port = free_port()
server = subprocess.Popen([standin, "--listen", f"127.0.0.1:{port}"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
garbage = serve(b"this is no HTTP reply\r\n\r\n")
late = serve(b"this is no HTTP reply\r\n\r\n", delay=2.0)
try:
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            GLib.usleep(50000)
    # The query a second after the start: the registry learns of the program
    # some time after it starts, and events before then reach no listener
    # (seen: the first status change of a query unheard now and then).
    query = ["--quit-after-query", "--query-after", "1000", "--port"]
    # A result: its lines, the balance first.
    check("result", query + [str(port), "--card", "10000001"], "查询",
          lambda status: "卡内余额：12.34元\n卡号：10000001\n卡有效截止：2030-12-31")
    # Not found, and each kind of failure: the status line's words.
    check("not found", query + [str(port), "--card", "12345"], "查询",
          lambda status: status if status == "未查到该卡的信息" else None)
    check("an error status", query + [str(port), "--card", "99999999"], "查询",
          lambda status: status if status.startswith("查询服务器返回错误") else None)
    check("no connection", query + [str(free_port()), "--card", "10000001"], "查询",
          lambda status: status if status.startswith(("无法连接查询服务器", "替身服务器")) else None)
    check("an unreadable reply", query + [str(garbage.getsockname()[1]), "--card", "10000001"],
          "查询", lambda status: status if status.startswith("无法读取") else None)
    # A query that starts is told before its outcome.
    check_start("a late reply", query + [str(late.getsockname()[1]), "--card", "10000001"],
                "10000001", lambda status: status if status.startswith("无法读取") else None)
    # 软件更新 where no browser opens the page.
    check("软件更新 without a browser", ["--update-without-browser"], "软件更新",
          lambda status: status if status.startswith("无法打开浏览器") else None, changes=1)
finally:
    server.terminate()
    server.wait()
    garbage.close()
    late.close()

# The window is announced as a window: a frame, not a filler.
print("top-level roles:", sorted(str(role) for role in top_level_roles))
if top_level_roles != {pyatspi.ROLE_FRAME}:
    print("FAIL: the window is not exposed as a frame")
    failures += 1

# The number box holding a number: named by its label, not by the number.
print("the number box:", box_names)
if not box_names or box_names[0][0] != "澜溪通号":
    print("FAIL: the number box is not named 澜溪通号 while it holds a number")
    failures += 1

# The maker's address: its name, and its text through the text interface.
print("the maker's address:", address)
if not address or address[0][0] != "主页地址" or not address[0][1]:
    print("FAIL: the maker's address has no name or no text interface")
    failures += 1

sys.exit(1 if failures else 0)
