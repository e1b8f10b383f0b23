#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads the program's windows as a screen reader does, over AT-SPI.

  accessibility.py bus                       exit 0 when the session bus has an AT-SPI bus, 77 when not
  accessibility.py check PID TITLE [ROW...]  every control of the window TITLE has a name and a
                                             description, no two share a name; each ROW "name|text"
                                             is a list row whose description begins with text
  accessibility.py focused PID TITLE         prints "role: name" of the focused control of the window
"""
import sys
import time

CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text", "entry",
    "password text", "list", "list box", "table", "tree", "tree table", "spin button", "slider",
    "link", "page tab",
}
# Rows of a list are named by what they hold: the log's lines may repeat, and they need no description.
ROW_ROLES = {"list item", "table cell", "tree item"}


def bus_address():
    from gi.repository import Gio, GLib
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                              GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]
    except GLib.Error as error:
        print(error.message, file=sys.stderr)
        return ""


def states(accessible):
    return accessible.getState()


def find_window(pid, title, deadline=30):
    import pyatspi
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is None or app.get_process_id() != pid:
                    continue
                for j in range(app.childCount):
                    window = app.getChildAtIndex(j)
                    if window is not None and window.name == title and \
                            states(window).contains(pyatspi.STATE_SHOWING):
                        return window
            except Exception:
                continue
        time.sleep(0.3)
    return None


def controls(window):
    """(accessible, role, path) of every control shown in the window. A combo box's own list and text
    box are its parts, not controls of their own."""
    import pyatspi
    found = []

    def walk(node, path):
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            role = child.getRoleName()
            state = states(child)
            if not state.contains(pyatspi.STATE_SHOWING):
                continue
            where = path + [f"{role} '{child.name}'"]
            if role in CONTROL_ROLES or role in ROW_ROLES or state.contains(pyatspi.STATE_FOCUSABLE):
                found.append((child, role, " > ".join(where)))
            if role != "combo box":
                walk(child, where)

    walk(window, [])
    return found


def check(pid, title, rows):
    window = find_window(pid, title)
    if window is None:
        print(f"FAIL: no window '{title}' of process {pid} in the accessibility tree")
        return 1
    faults = []
    names = {}
    row_texts = {}
    for accessible, role, path in controls(window):
        name = accessible.name.strip()
        description = accessible.description.strip()
        print(f"  {path}: {description!r}")
        if not name:
            faults.append(f"no name: {path}")
        if role in ROW_ROLES:
            row_texts[name] = description
            continue
        if not description:
            faults.append(f"no description: {path}")
        if name:
            names.setdefault(name, []).append(path)
    for name, paths in names.items():
        if len(paths) > 1:
            faults.append(f"{len(paths)} controls named '{name}': " + "; ".join(paths))
    if not names:
        faults.append("no controls at all")
    for row in rows:
        name, _, text = row.partition("|")
        if name not in row_texts:
            faults.append(f"no row named '{name}'")
        elif not row_texts[name].startswith(text):
            faults.append(f"row '{name}' says '{row_texts[name]}', not '{text}...'")
    for fault in faults:
        print(f"FAIL ({title}): {fault}")
    return 1 if faults else 0


def focused(pid, title):
    import pyatspi
    window = find_window(pid, title)
    if window is None:
        return 1

    # Qt leaves the focused state on the current row of a list that has lost the focus.
    def walk(node, parent_focused):
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            focus = states(child).contains(pyatspi.STATE_FOCUSED)
            if focus and (child.getRoleName() not in ROW_ROLES or parent_focused):
                return child
            inner = walk(child, focus)
            if inner is not None:
                return inner
        return None

    found = walk(window, False)
    print(f"{found.getRoleName()}: {found.name}" if found is not None else "")
    return 0


def main(argv):
    if argv[1:2] == ["bus"]:
        return 0 if bus_address() else 77
    if len(argv) >= 4 and argv[1] == "check":
        return check(int(argv[2]), argv[3], argv[4:])
    if len(argv) == 4 and argv[1] == "focused":
        return focused(int(argv[2]), argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
