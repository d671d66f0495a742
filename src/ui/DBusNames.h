#pragma once

#include <QString>

// The names the running viewer answers to on the session bus. The application id is also the
// desktop entry's name, as D-Bus activation requires.
namespace brev::ui::dbus {

inline QString AppId()
{
    return QStringLiteral("test.brev.Brev");
}
inline QString ObjectPath()
{
    return QStringLiteral("/test/brev/Brev");
}
inline QString ApplicationInterface()
{
    return QStringLiteral("org.freedesktop.Application");
}
// Our own, for scripts: Lookup(s), LookUpSelection(), LookUpClipboard().
inline QString LookupInterface()
{
    return QStringLiteral("test.brev.Brev.Lookup");
}

// The actions of org.freedesktop.Application's ActivateAction (and of the desktop entry).
inline QString LookupAction()
{
    return QStringLiteral("lookup");
}
inline QString LookupSelectionAction()
{
    return QStringLiteral("lookup-selection");
}
inline QString LookupClipboardAction()
{
    return QStringLiteral("lookup-clipboard");
}

// The errors a request is refused with.
inline QString InvalidArgsError()
{
    return QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
}
inline QString NoWordError()
{
    return QStringLiteral("test.brev.Brev.Error.NoWord");
}

} // namespace brev::ui::dbus
