#!/usr/bin/python3
# A stand-in for the desktop's Screenshot portal on the session bus the environment names.
# Each Screenshot call is written to LOG as "screenshot interactive=... modal=...", a Close of its
# request as "close"; then the request answers with ANSWER: "picked" (response 0 and URI),
# "cancelled" (1), "refused" (2) or "never" (no answer). READY is written once the portal's
# name is ours.
# usage: fake_portal.py ANSWER URI LOG READY   (Debian's python3 with python3-gi)
import os
import sys

from gi.repository import Gio, GLib

answer, uri, log_path, ready_path = sys.argv[1:5]

NODE = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.portal.Screenshot">
    <method name="Screenshot">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
</node>""")
SCREENSHOT, REQUEST = NODE.interfaces


def log(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")


def on_request_call(conn, sender, path, interface, method, params, invocation):
    log("close")
    invocation.return_value(None)
    loop.quit()


def respond(conn, handle):
    codes = {"picked": 0, "cancelled": 1, "refused": 2}
    results = {"uri": GLib.Variant("s", uri)} if answer == "picked" else {}
    conn.emit_signal(None, handle, "org.freedesktop.portal.Request", "Response",
                     GLib.Variant("(ua{sv})", (codes[answer], results)))
    return GLib.SOURCE_REMOVE


def on_screenshot_call(conn, sender, path, interface, method, params, invocation):
    parent, options = params.unpack()
    log("screenshot interactive=%s modal=%s" % (options.get("interactive"), options.get("modal")))
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (
        sender[1:].replace(".", "_"), options.get("handle_token", "t"))
    conn.register_object(handle, REQUEST, on_request_call, None, None)
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if answer != "never":
        GLib.timeout_add(200, respond, conn, handle)


def on_get_property(conn, sender, path, interface, name):
    return GLib.Variant("u", 2)


def on_name(conn, name):
    with open(ready_path, "w") as f:
        f.write(str(os.getpid()))


bus = Gio.DBusConnection.new_for_address_sync(
    os.environ["DBUS_SESSION_BUS_ADDRESS"],
    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
bus.register_object("/org/freedesktop/portal/desktop", SCREENSHOT, on_screenshot_call, on_get_property, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE, on_name, None)
loop = GLib.MainLoop()
loop.run()
