#!/usr/bin/python3
# Picks items of the program's status menu by their accessible names, as a
# screen reader would: runs OPENER (which opens the menu), waits for the menu
# to show on the accessibility bus, presses each named item in turn, and
# closes the menu.
#   menu-items.py ITEM [ITEM...] -- OPENER [ARGS...]
# Exit status: 0 every item pressed; 1 the menu or an item was not found;
# 3 OPENER failed. Needs the accessibility bus and the program started with
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
import subprocess
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

separator = sys.argv.index("--")
items, opener = sys.argv[1:separator], sys.argv[separator + 1:]
result = {"status": 1, "opener": None}


def named_items(menu):
    found = {}
    for i in range(menu.get_child_count()):
        child = menu.get_child_at_index(i)
        if child.get_role_name() == "menu item":
            found[child.get_name()] = child
    return found


def on_event(event):
    source = event.source
    try:
        if event.detail1 != 1 or source.get_role_name() != "popup menu":
            return
        found = named_items(source)
        if not all(name in found for name in items):
            return  # another menu (a submenu) showing
        for name in items:
            found[name].do_action(0)
        # The program acts once the menu closes, as after a click.
        subprocess.run(["xdotool", "key", "Escape"])
        result["status"] = 0
        Atspi.event_quit()
    except GLib.Error:
        pass  # an object that went away meanwhile


def run_opener():
    try:
        result["opener"] = subprocess.run(opener, timeout=15).returncode
    except subprocess.TimeoutExpired:
        result["opener"] = -1
    if result["opener"] != 0:
        Atspi.event_quit()
    return False


listener = Atspi.EventListener.new(on_event)
listener.register("object:state-changed:showing")
GLib.timeout_add(100, run_opener)
GLib.timeout_add(10000, lambda: (Atspi.event_quit(), False)[1])
Atspi.event_main()
if result["opener"] not in (None, 0):
    print("menu-items: the opener failed with", result["opener"], file=sys.stderr)
    sys.exit(3)
if result["status"] != 0:
    print("menu-items: no menu with", items, "showed", file=sys.stderr)
sys.exit(result["status"])
