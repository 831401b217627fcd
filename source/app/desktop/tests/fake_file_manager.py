# A stand-in for the desktop's file manager on a private session bus (run under dbus-run-session):
# owns org.freedesktop.FileManager1, appends each call to the record file as
# "method<TAB>uri<TAB>path" before it answers, and prints its pid and the bus address once the
# name is owned. It ends on SIGTERM, and dbus-run-session with it.
import os
import signal
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""

record_path = sys.argv[1]
node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
loop = GLib.MainLoop()


def on_call(connection, sender, path, interface, method, parameters, invocation):
    uris, _startup = parameters.unpack()
    with open(record_path, "a", encoding="utf-8") as record:
        for uri in uris:
            record.write("%s\t%s\t%s\n" % (method, uri, GLib.filename_from_uri(uri)[0]))
    invocation.return_value(None)


def on_bus(connection, name):
    connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)


def on_name(connection, name):
    print(os.getpid(), os.environ["DBUS_SESSION_BUS_ADDRESS"], flush=True)


GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE, on_bus, on_name,
                 None)
loop.run()
