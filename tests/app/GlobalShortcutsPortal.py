'''A desktop portal with only the GlobalShortcuts interface, for python3-dbusmock.

Each request answers with its Response signal a moment after the call returns, as a portal does
once the desktop's dialog is done; every shortcut asked for is granted.
'''
import dbus
import dbusmock
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False
SESSION = '/org/freedesktop/portal/desktop/session/mock/brev'


def respond(self, options, results):
    path = '/org/freedesktop/portal/desktop/request/mock/' + str(options.get('handle_token', 'none'))
    self.AddObject(path, 'org.freedesktop.portal.Request', {}, [])

    def emit():
        dbusmock.get_object(path).EmitSignal('org.freedesktop.portal.Request', 'Response', 'ua{sv}',
                                             [dbus.UInt32(0), results])
        return False
    GLib.timeout_add(100, emit)
    return dbus.ObjectPath(path)


def create_session(self, options):
    return respond(self, options, {'session_handle': dbus.String(SESSION)})


def bind_shortcuts(self, session, shortcuts, parent_window, options):
    return respond(self, options, {'shortcuts': dbus.Array(shortcuts, signature='(sa{sv})')})


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(1)})
    mock.AddMethod(MAIN_IFACE, 'CreateSession', 'a{sv}', 'o', create_session)
    mock.AddMethod(MAIN_IFACE, 'BindShortcuts', 'oa(sa{sv})sa{sv}', 'o', bind_shortcuts)
