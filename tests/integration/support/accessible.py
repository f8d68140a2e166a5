#!/usr/bin/python3
# The program's controls as the accessibility bus shows them, for desktop
# tests that must find a control among many of the same name (the cells of a
# grid) and press it as a screen reader would.
#   accessible.py list               every showing control, one a line:
#                                    role|name|x|y|width|height|value
#   accessible.py press ROLE NAME [N]  presses the N-th (from 0, in reading
#                                    order: top to bottom, left to right)
#                                    showing control of that role ("*": any)
#                                    and name
# Exit status: 0 done; 1 no such control. Needs the accessibility bus and the
# program started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

APPLICATION = "parvonel"


def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except GLib.Error:
        return False


def walk(node, out):
    try:
        count = node.get_child_count()
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is None or not showing(child):
            continue
        out.append(child)
        walk(child, out)


def controls():
    desktop = Atspi.get_desktop(0)
    found = []
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and (app.get_name() or "").lower() == APPLICATION:
            walk(app, found)
    rows = []
    for node in found:
        try:
            box = node.get_extents(Atspi.CoordType.SCREEN)
            value = ""
            if "Value" in node.get_interfaces():
                value = "%g" % Atspi.Value.get_current_value(node)
            rows.append((box.y, box.x, node.get_role_name(), node.get_name() or "", box, value, node))
        except GLib.Error:
            continue
    rows.sort(key=lambda r: (r[0], r[1]))
    return rows


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "list":
        for _, _, role, name, box, value, _ in controls():
            print(f"{role}|{name}|{box.x}|{box.y}|{box.width}|{box.height}|{value}")
        return 0
    if len(sys.argv) >= 4 and sys.argv[1] == "press":
        role, name = sys.argv[2], sys.argv[3]
        index = int(sys.argv[4]) if len(sys.argv) > 4 else 0
        matches = [r[6] for r in controls() if role in ("*", r[2]) and r[3] == name]
        if index >= len(matches):
            print(f"accessible: no {role} named {name!r} at {index}", file=sys.stderr)
            return 1
        matches[index].do_action(0)
        return 0
    print("usage: accessible.py list | press ROLE NAME [N]", file=sys.stderr)
    return 2


sys.exit(main())
