#!/usr/bin/python3
"""Finds the window's parts by their accessible names, as a screen reader sees them.

The window publishes its widgets on the accessibility bus (AT-SPI) when QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 and a
session bus runs. Scripts that drive the window with xdotool ask this helper where a button or a field is, or wait
for a text to show, instead of assuming the layout's pixels.

Usage: window-parts.py COMMAND ...
  where NAME [ROLE]        the centre "x y" on screen of the first showing part called NAME (a role such as
                           "push button", "check box" or "text" narrows it); exit 1 when none shows
  box NAME [ROLE]          its box "x y width height"
  panel TITLE              the box of the dialog panel whose title label reads TITLE
  wait NAME [ROLE]         waits until a part called NAME shows and is enabled (--gone: until none shows)
  texts [TITLE]            every showing text, one a line (only the dialog called TITLE when given)
  dump                     the tree of showing parts, for finding names
Options: --contains (NAME is a piece of the name), --timeout SECONDS (for wait, default 30).
Only /usr/bin/python3 with its gi module (python3-gi) is needed; it talks D-Bus through Gio.
"""
import sys
import time

from gi.repository import Gio, GLib

ACCESSIBLE = "org.a11y.atspi.Accessible"
STATE_ENABLED, STATE_SHOWING = 8, 25


class Bus:
    def __init__(self):
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = self._call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, "(s)")[0]
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)

    @staticmethod
    def _call(bus, dest, path, iface, method, args, reply):
        return bus.call_sync(dest, path, iface, method, args, GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000,
                             None).unpack()

    def call(self, node, iface, method, args=None, reply="()"):
        return self._call(self.bus, node[0], node[1], iface, method, args, reply)

    def prop(self, node, iface, name):
        return self.call(node, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (iface, name)), "(v)")[0]


class Part:
    def __init__(self, bus, node, parent=None):
        self.bus, self.node, self.parent = bus, node, parent
        self.name = bus.prop(node, ACCESSIBLE, "Name")
        self.role = bus.call(node, ACCESSIBLE, "GetRoleName", None, "(s)")[0]
        words = bus.call(node, ACCESSIBLE, "GetState", None, "(au)")[0]
        bits = sum(word << (32 * i) for i, word in enumerate(words))
        self.showing = bool(bits & (1 << STATE_SHOWING))
        self.enabled = bool(bits & (1 << STATE_ENABLED))

    def children(self):
        return [Part(self.bus, tuple(child), self)
                for child in self.bus.call(self.node, ACCESSIBLE, "GetChildren", None, "(a(so))")[0]]

    def box(self):
        try:
            return self.bus.call(self.node, "org.a11y.atspi.Component", "GetExtents", GLib.Variant("(u)", (0,)),
                                 "((iiii))")[0]
        except GLib.Error:
            return (0, 0, 0, 0)

    def text(self):
        """The text a field or a text box holds (a label's text is its name)."""
        try:
            count = self.bus.prop(self.node, "org.a11y.atspi.Text", "CharacterCount")
            return self.bus.call(self.node, "org.a11y.atspi.Text", "GetText", GLib.Variant("(ii)", (0, count)), "(s)")[0]
        except GLib.Error:
            return ""


def showing_parts(bus):
    """Every showing part of the Voltwick window, parents before children."""
    root = Part(bus, ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"))
    found = []
    stack = [app for app in root.children() if app.name == "Voltwick"]
    while stack:
        part = stack.pop()
        if part.role != "application":
            if not part.showing:
                continue
            found.append(part)
        stack.extend(reversed(part.children()))
    return found


def matches(part, name, role, contains):
    if role and part.role != role:
        return False
    return name in part.name if contains else part.name == name


def first(bus, name, role, contains):
    return next((p for p in showing_parts(bus) if matches(p, name, role, contains)), None)


def panel(bus, title):
    """The dialog panel whose title label reads TITLE: the label's nearest ancestor that also holds "Close"."""
    parts = showing_parts(bus)
    label = next((p for p in parts if p.role == "label" and p.name == title), None)
    node = label.parent if label else None
    while node is not None:
        if any(p.name == "Close" and p.role == "push button" for p in descendants(node)):
            return node
        node = node.parent
    return None


def descendants(part):
    """The showing parts inside PART, in reading order."""
    out = []
    for child in part.children():
        if child.showing:
            out.append(child)
            out.extend(descendants(child))
    return out


def main(argv):
    contains = "--contains" in argv
    gone = "--gone" in argv
    timeout = 30.0
    if "--timeout" in argv:
        timeout = float(argv[argv.index("--timeout") + 1])
        del argv[argv.index("--timeout"):argv.index("--timeout") + 2]
    args = [a for a in argv if a not in ("--contains", "--gone")]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    command, rest = args[0], args[1:]
    bus = Bus()
    name = rest[0] if rest else ""
    role = rest[1] if len(rest) > 1 else None
    if command in ("where", "box"):
        part = first(bus, name, role, contains)
        if part is None:
            print(f"window-parts: no showing part called {name!r}", file=sys.stderr)
            return 1
        x, y, w, h = part.box()
        print(f"{x + w // 2} {y + h // 2}" if command == "where" else f"{x} {y} {w} {h}")
        return 0
    if command == "panel":
        part = panel(bus, name)
        if part is None:
            print(f"window-parts: no dialog called {name!r} shows", file=sys.stderr)
            return 1
        print(*part.box())
        return 0
    if command == "wait":
        end = time.monotonic() + timeout
        while True:
            part = first(bus, name, role, contains)
            if (part is None) if gone else (part is not None and part.enabled):
                return 0
            if time.monotonic() > end:
                print(f"window-parts: waited {timeout:g} s for {name!r} to {'go' if gone else 'show'}", file=sys.stderr)
                return 1
            time.sleep(0.2)
    if command == "texts":
        parts = descendants(panel(bus, name)) if name else showing_parts(bus)
        for part in parts:
            text = part.name or part.text()
            if text:
                print(text.replace("\n", "\n    "))
        return 0
    if command == "dump":
        for part in showing_parts(bus):
            depth, p = 0, part.parent
            while p is not None:
                depth, p = depth + 1, p.parent
            print("  " * depth + f"{part.role} {part.name!r} {part.box()}{'' if part.enabled else ' disabled'}")
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
