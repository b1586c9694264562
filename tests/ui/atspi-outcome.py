#!/usr/bin/python3
# Listens on AT-SPI, as a screen reader does, while the window program runs a
# query, and checks that the outcome reaches assistive technology: after a
# result, the focus goes to the results box; after a failure, to the status
# line, named with the failure's words; the window itself is a frame. Run inside a D-Bus session on an X
# display (atspi-outcome.sh sets both up).
#   atspi-outcome.py WINDOW_DRIVER STANDIN_SERVER
import os
import socket
import subprocess
import sys
import tempfile

import pyatspi
from gi.repository import GLib

driver, standin = sys.argv[1], sys.argv[2]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(card_port, events):
    """Runs one query in the window program and gathers its AT-SPI events."""
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    with tempfile.TemporaryDirectory() as folder:
        program = subprocess.Popen(
            [driver, "--ini", os.path.join(folder, "Config.ini"), "--port", str(card_port),
             "--card", "10000001", "--quit-after-query", "--linger", "1500"],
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


events = []
# Roles of the top-level objects (just below the application) the events came from.
top_level_roles = set()


def top_level_role(accessible):
    while accessible.parent is not None and accessible.parent.getRoleName() != "application":
        accessible = accessible.parent
    return accessible.getRoleName()


def listen(event):
    try:
        app = event.host_application.name if event.host_application else ""
    except Exception:
        app = ""
    if "lanxitong" not in app:
        return
    try:
        role, name = event.source.getRoleName(), event.source.name
        top_level_roles.add(top_level_role(event.source))
    except Exception:
        return
    events.append((event.type, event.detail1, role, name))


pyatspi.Registry.registerEventListener(
    listen, "object:state-changed:focused", "object:property-change:accessible-name")

failures = 0

# A result: the results box takes the focus.
port = free_port()
server = subprocess.Popen([standin, "--listen", f"127.0.0.1:{port}"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            GLib.usleep(50000)
    del events[:]
    status = run(port, events)
    heard = [e for e in events if e[0].endswith("focused") and e[1] == 1 and e[3] == "查询结果"]
    print("result:", status, "| heard:", heard[-1:] or events[-5:])
    if not heard:
        print("FAIL: no focus on the results box after a result")
        failures += 1
finally:
    server.terminate()
    server.wait()

# A failure (nothing listens): the status line, named with the failure's words.
del events[:]
status = run(free_port(), events)
heard = [e for e in events if e[3] == status and status.startswith("无法连接查询服务器")]
print("failure:", status, "| heard:", heard[-1:] or events[-5:])
if not heard:
    print("FAIL: the failure's words were not heard")
    failures += 1

# The window is announced as a window: a frame, not a filler.
print("top-level roles:", sorted(top_level_roles))
if top_level_roles != {"frame"}:
    print("FAIL: the window is not exposed as a frame")
    failures += 1

sys.exit(1 if failures else 0)
