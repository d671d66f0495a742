/*
 * Registers one shortcut with the desktop portal over D-Bus and turns each press into a lookup of
 * the selection. The steps form a chain of callbacks: a version query that succeeds leads to
 * CreateSession, whose Response reaches SessionCreated, which keeps the session handle, subscribes
 * to Activated and sends BindShortcuts. Both portal methods go through Request, which ties a call
 * to the Response signal carrying its outcome. An error reply ends the chain without a message.
 */
#include "GlobalShortcut.h"

#include "DBusService.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// The order of the writes makes the signature (sa{sv}), so the id has to go before the properties.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& shortcut)
{
    arg.beginStructure();
    arg << shortcut.id << shortcut.properties;
    arg.endStructure();
    return arg;
}

// Returns its argument: the shape Qt's D-Bus streaming asks for.
const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& shortcut)
{
    arg.beginStructure();
    arg >> shortcut.id >> shortcut.properties;
    arg.endStructure();
    return arg; // NOLINT(bugprone-return-const-ref-from-parameter)
}

} // namespace

// Lets the entry travel in a QVariant; the macro specializes a Qt template, so it has to stand at
// global scope.
Q_DECLARE_METATYPE(PortalShortcut)

namespace brev::ui {

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

GlobalShortcut::GlobalShortcut(QDBusConnection bus, DBusService* service)
    : QObject(service)
    , bus_(std::move(bus))
    , service_(service)
{
    // Qt D-Bus can marshal a custom type only once it is registered, and BindShortcuts sends the
    // list, so both the entry and its list are registered before the chain starts.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    Start();
}

void GlobalShortcut::Start()
{
    // The interface's version property tells whether the portal has it at all.
    QDBusMessage get = QDBusMessage::createMethodCall(
        PortalService, PortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << ShortcutsInterface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (!w->isError())
            CreateSession();
    });
}

// The last of args must be the options map: it is taken off, given the token and put back. The
// slot is a SLOT() string, as the string-based D-Bus connect needs.
void GlobalShortcut::Request(const QString& method, QList<QVariant> args, const char* slot)
{
    // The portal answers with a Response signal on a request object whose path it derives from
    // our token: listened to before the call, so an early answer is not missed.
    const QString token = QStringLiteral("brev%1").arg(++tokens_);
    // The bus name without its colon and with dots replaced: :1.42 becomes 1_42, so the first
    // request is expected at /org/freedesktop/portal/desktop/request/1_42/brev1.
    QString sender = bus_.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString expected = QStringLiteral("%1/request/%2/%3").arg(PortalPath, sender, token);
    bus_.connect(PortalService, expected, RequestInterface, QStringLiteral("Response"), this, slot);
    QVariantMap options = args.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    args.append(options);
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, ShortcutsInterface, method);
    call.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, expected, slot](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            // After an error reply no Response is due, so the subscription made ahead of the call
            // is dropped.
            bus_.disconnect(PortalService, expected, RequestInterface, QStringLiteral("Response"), this, slot);
            return;
        }
        // An older portal may name another request object.
        const QString path = reply.value().path();
        if (path != expected) {
            bus_.disconnect(PortalService, expected, RequestInterface, QStringLiteral("Response"), this, slot);
            bus_.connect(PortalService, path, RequestInterface, QStringLiteral("Response"), this, slot);
        }
    });
}

void GlobalShortcut::CreateSession()
{
    Request(QStringLiteral("CreateSession"),
        { QVariantMap { { QStringLiteral("session_handle_token"), QStringLiteral("brev") } } },
        SLOT(SessionCreated(uint, QVariantMap)));
}

void GlobalShortcut::SessionCreated(uint response, const QVariantMap& results)
{
    // Response code 0 means success. A session already held is kept, so a second Response cannot
    // bind the shortcut twice.
    if (response != 0 || !session_.isEmpty())
        return;
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // The handle is accepted both as an object path and as a plain string.
    session_ = handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                   : handle.toString();
    if (session_.isEmpty())
        return;
    // Subscribed before binding, so a press right after the shortcut is bound is not lost.
    bus_.connect(PortalService, PortalPath, ShortcutsInterface, QStringLiteral("Activated"), this,
        SLOT(Activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // The trigger is only a preference; the desktop or the user may settle on another.
    const QList<PortalShortcut> shortcuts { { ShortcutId(),
        { { QStringLiteral("description"), QStringLiteral("Look up selection") },
            { QStringLiteral("preferred_trigger"), QStringLiteral("CTRL+ALT+L") } } } };
    Request(QStringLiteral("BindShortcuts"),
        { QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString(), QVariantMap() },
        SLOT(Bound(uint, QVariantMap)));
}

void GlobalShortcut::Bound(uint /*response*/, const QVariantMap& /*results*/)
{
    // Nothing to do: the user's choice in the desktop's dialog is the desktop's to keep.
}

void GlobalShortcut::Activated(
    const QDBusObjectPath& session, const QString& shortcutId, qulonglong /*timestamp*/, const QVariantMap& /*options*/)
{
    // The signal comes from the portal's shared object, so the session and the id are both
    // checked.
    if (session.path() != session_ || shortcutId != ShortcutId())
        return;
    // Nobody to tell when nothing is selected: the key press simply finds nothing.
    service_->LookUpSource(true);
}

void RegisterGlobalShortcut(QDBusConnection bus, DBusService* service)
{
    // Not leaked: the constructor makes service the parent, which deletes it.
    new GlobalShortcut(std::move(bus), service);
}

} // namespace brev::ui
