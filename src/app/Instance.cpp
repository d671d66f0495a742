#include "Instance.h"

#include "ui/DBusNames.h"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

#include <ostream>

namespace brev::app {

namespace dbus = brev::ui::dbus;

QString DefaultDataFolder()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(dataHome))
        return dataHome + QStringLiteral("/brev");
    return QDir::homePath() + QStringLiteral("/.local/share/brev");
}

QString InstanceServiceName(const QString& folder, const QString& defaultFolder)
{
    const auto canonical = [](const QString& path) {
        const QString c = QFileInfo(path).canonicalFilePath();
        return c.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : c;
    };
    const QString here = canonical(folder);
    if (here == canonical(defaultFolder))
        return dbus::AppId();
    // A bus name element may not begin with a digit, hence the letter.
    const QByteArray hash = QCryptographicHash::hash(here.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return dbus::AppId() + QStringLiteral(".f") + QString::fromLatin1(hash);
}

std::optional<QDBusConnection> SessionBus()
{
    // Without an address libdbus would try to launch a bus of its own (autolaunch); a session
    // without one has no use for a single instance, so it is not asked at all.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus")))
            return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

namespace {

QVariantMap PlatformData()
{
    QVariantMap data;
    if (const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        data.insert(QStringLiteral("activation-token"), token);
    if (const QString id = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !id.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), id);
    return data;
}

QDBusMessage RequestMessage(const QString& service, const StartRequest& request)
{
    const auto call = [&](const QString& method) {
        QDBusMessage m
            = QDBusMessage::createMethodCall(service, dbus::ObjectPath(), dbus::ApplicationInterface(), method);
        // This process is the start: it does not want the bus to start another one.
        m.setAutoStartService(false);
        return m;
    };
    const auto action = [&](const QString& name, const QVariantList& parameter) {
        QDBusMessage m = call(QStringLiteral("ActivateAction"));
        m << name << QVariant::fromValue(parameter) << PlatformData();
        return m;
    };
    switch (request.kind) {
    case StartRequest::Kind::LookUp:
        return action(dbus::LookupAction(),
            { QVariant::fromValue(
                QDBusVariant(QString::fromUtf8(request.word.data(), qsizetype(request.word.size())))) });
    case StartRequest::Kind::LookUpSelection:
        return action(dbus::LookupSelectionAction(), {});
    case StartRequest::Kind::LookUpClipboard:
        return action(dbus::LookupClipboardAction(), {});
    case StartRequest::Kind::Show:
        break;
    }
    QDBusMessage m = call(QStringLiteral("Activate"));
    m << PlatformData();
    return m;
}

} // namespace

HandOver HandOverRequest(const QDBusConnection& bus, const QString& service, const StartRequest& request, int timeoutMs)
{
    const QDBusMessage reply = bus.call(RequestMessage(service, request), QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return { HandOver::Result::Delivered, {} };
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return { HandOver::Result::NoInstance, {} };
    if (error == dbus::InvalidArgsError() || error == dbus::NoWordError())
        return { HandOver::Result::Refused, reply.errorMessage() };
    // No reply in time, a holder that went away meanwhile, or one that does not know us.
    return { HandOver::Result::NotAnswering, reply.errorMessage() };
}

bool ClaimService(const QDBusConnection& bus, const QString& service, bool replace)
{
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(service,
        replace ? QDBusConnectionInterface::ReplaceExistingService : QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::AllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

std::optional<int> ClaimOrHandOver(
    const QDBusConnection& bus, const QString& service, const StartRequest& request, std::ostream& err)
{
    // Two tries: a viewer that ends between the claim and the call leaves the name free.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (ClaimService(bus, service, false))
            return std::nullopt;
        const HandOver handed = HandOverRequest(bus, service, request);
        switch (handed.result) {
        case HandOver::Result::Delivered:
            return ExitOk;
        case HandOver::Result::Refused:
            err << "brev: " << handed.message.toStdString() << '\n';
            return ExitNoWord;
        case HandOver::Result::NotAnswering:
            // It answers no more: this start becomes the viewer (alone, should that fail too).
            ClaimService(bus, service, true);
            return std::nullopt;
        case HandOver::Result::NoInstance:
            break;
        }
    }
    return std::nullopt;
}

} // namespace brev::app
