#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace brev::ui {

// What a request over the bus may look up: a text only, as a double-click would take it (trimmed,
// at most MaxLookupLength), without control characters; nothing for anything else.
std::optional<QString> AcceptedLookupText(const QString& text);

// The word of a brev-lookup: URI (brev-lookup:WORD, percent-encoded): no host, no path, no query;
// nothing for anything else.
std::optional<QString> LookupUriText(const QString& uri);

// The viewer on the session bus: org.freedesktop.Application and our own Lookup interface on one
// object (QtDBus gives the calls' context to it, not to the adaptors). Requests are checked when they come and refused
// with a D-Bus error when bad, and looked up once the window is ready (SetTarget); until then they wait in order. A
// request is text only: nothing here opens a file, a URL or a folder.
class DBusService : public QObject, public QDBusContext {
    Q_OBJECT
public:
    // lookUp raises and activates the window and looks a text up; an empty text only raises it.
    using LookUpFn = std::function<void(const QString&)>;

    explicit DBusService(QObject* parent = nullptr);

    bool Register(QDBusConnection bus);
    void SetTarget(LookUpFn lookUp);

    // The requests, each either done (or queued) or refused through context's reply.
    void Activate(const QVariantMap& platformData);
    void Open(const QStringList& uris, const QVariantMap& platformData);
    void ActivateAction(const QString& action, const QVariantList& parameter, const QVariantMap& platformData);
    void Lookup(const QString& text);
    // The first word of the selection or the clipboard; a caller on the bus learns of its absence.
    void LookUpSource(bool selection);

private:
    void Run(const QString& text);
    void TakePlatformData(const QVariantMap& platformData);
    // Answers the call being served with an error, when it came over the bus.
    void Refuse(const QString& error, const QString& message);

    LookUpFn lookUp_;
    QStringList pending_;
};

// org.freedesktop.Application, as desktops and launchers call it.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(DBusService* service);
public Q_SLOTS:
    void Activate(const QVariantMap& platform_data);
    void Open(const QStringList& uris, const QVariantMap& platform_data);
    void ActivateAction(const QString& action_name, const QVariantList& parameter, const QVariantMap& platform_data);

private:
    DBusService* service_;
};

// Our own, for scripts.
class LookupAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "test.brev.Brev.Lookup")
public:
    explicit LookupAdaptor(DBusService* service);
public Q_SLOTS:
    void Lookup(const QString& text);
    void LookUpSelection();
    void LookUpClipboard();

private:
    DBusService* service_;
};

} // namespace brev::ui
