#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

namespace brev::ui {

class DBusService;

// The desktop's global shortcut for "Look up selection", through the XDG desktop portal's
// GlobalShortcuts interface: a session is created and the shortcut bound (the desktop asks the
// user in a dialog of its own), and each activation looks the selection up. Without the portal or
// the interface nothing is registered and nothing is shown. Everything is asynchronous, so a slow
// portal never holds the window.
class GlobalShortcut : public QObject {
    Q_OBJECT
public:
    GlobalShortcut(QDBusConnection bus, DBusService* service);

    static QString ShortcutId() { return QStringLiteral("lookup-selection"); }

private Q_SLOTS:
    void SessionCreated(uint response, const QVariantMap& results);
    void Bound(uint response, const QVariantMap& results);
    void Activated(
        const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp, const QVariantMap& options);

private:
    void Start();
    void CreateSession();
    // Calls method with args, the Response of its request going to slot; false when it failed.
    void Request(const QString& method, QList<QVariant> args, const char* slot);

    QDBusConnection bus_;
    DBusService* service_;
    QString session_;
    int tokens_ = 0;
};

// Starts the registration; the object lives as long as service.
void RegisterGlobalShortcut(QDBusConnection bus, DBusService* service);

} // namespace brev::ui
