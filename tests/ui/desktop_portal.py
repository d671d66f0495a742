'''A desktop portal that offers only the Settings interface's colour scheme.

Parameters: "color-scheme" (0 no preference, 1 dark, 2 light) and "old" (True: only the older
Read method, which wraps the value in a second variant).
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Settings'
SYSTEM_BUS = False

GROUP = 'org.freedesktop.appearance'
KEY = 'color-scheme'


def load(mock, parameters):
    mock.scheme = dbus.UInt32(parameters.get('color-scheme', 0))
    lookup = ('if (args[0], args[1]) != ("%s", "%s"): '
              'raise dbus.exceptions.DBusException("not found", name="org.freedesktop.portal.Error.NotFound")\n'
              % (GROUP, KEY))
    # Read answers a variant holding a variant; ReadOne the variant alone.
    mock.AddMethod(MAIN_IFACE, 'Read', 'ss', 'v', lookup + 'ret = dbus.UInt32(self.scheme, variant_level=1)')
    if not parameters.get('old', False):
        mock.AddMethod(MAIN_IFACE, 'ReadOne', 'ss', 'v', lookup + 'ret = dbus.UInt32(self.scheme)')


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetColorScheme(self, scheme):
    self.scheme = dbus.UInt32(scheme)
    self.EmitSignal(MAIN_IFACE, 'SettingChanged', 'ssv', [GROUP, KEY, self.scheme])
