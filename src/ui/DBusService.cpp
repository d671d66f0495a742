/*
 * Turns requests that arrive over D-Bus into calls of one look-up callback. The two adaptors only
 * forward what the bus delivers; DBusService checks it and passes an accepted text to Run. Run
 * calls the callback, or queues the text until SetTarget supplies one. A request that does not
 * pass is answered with a D-Bus error through Refuse and runs nothing.
 */
#include "DBusService.h"

#include "DBusNames.h"
#include "ErrorReporter.h"
#include "SelectionWord.h"
#include "lookup/LookupText.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QUrl>

namespace brev::ui {

std::optional<QString> AcceptedLookupText(const QString& text)
{
    // Checked before the trim, so a huge request costs one comparison.
    if (text.size() > 4 * MaxLookupLength)
        return std::nullopt;
    std::optional<QString> word = WordToLookUp(text);
    if (!word)
        return std::nullopt;
    // Control characters still inside the word refuse it. So does U+FFFD, which a decoder leaves
    // where bytes could not be read, as the original letter is lost.
    for (const QChar c : *word) {
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            return std::nullopt;
    }
    return word;
}

std::optional<QString> LookupUriText(const QString& uri)
{
    const QLatin1String scheme("brev-lookup:");
    // The limit is wider than for plain text because escapes lengthen a word: one "é" is written
    // %C3%A9, six characters.
    if (!uri.startsWith(scheme, Qt::CaseInsensitive) || uri.size() > 16 * MaxLookupLength)
        return std::nullopt;
    const QString rest = uri.mid(scheme.size());
    // Only the word itself: a host, a path (a file or a folder), a query or a fragment is refused.
    if (rest.contains(u'/') || rest.contains(u'?') || rest.contains(u'#'))
        return std::nullopt;
    const QByteArray decoded = QByteArray::fromPercentEncoding(rest.toUtf8());
    // "caf%C3%A9" becomes five bytes and then "café". A lone %FF decodes to U+FFFD, which encodes
    // back as three bytes instead of one, so the comparison below refuses it.
    const QString text = QString::fromUtf8(decoded);
    // Decoding must not bring a path back, nor bytes that are not UTF-8.
    if (text.contains(u'/') || text.toUtf8() != decoded)
        return std::nullopt;
    return AcceptedLookupText(text);
}

DBusService::DBusService(QObject* parent)
    : QObject(parent)
{
    // The adaptors are children of this object: it deletes them, and ExportAdaptors finds them
    // among its children.
    new ApplicationAdaptor(this);
    new LookupAdaptor(this);
}

bool DBusService::Register(QDBusConnection bus)
{
    return bus.registerObject(dbus::ObjectPath(), this, QDBusConnection::ExportAdaptors);
}

void DBusService::SetTarget(LookUpFn lookUp)
{
    lookUp_ = std::move(lookUp);
    // The queue is emptied into a local list first, so a callback that leads back into Run or
    // SetTarget cannot change the list being walked. The target is already set here; otherwise Run
    // would queue each text again.
    const QStringList waiting = std::exchange(pending_, {});
    for (const QString& text : waiting)
        Run(text);
}

void DBusService::Run(const QString& text)
{
    if (!lookUp_) {
        pending_.append(text);
        return;
    }
    Guarded([&] { lookUp_(text); });
}

// Call it before Run, since the variables must be in place when the look-up activates a window. A
// missing or empty entry leaves its variable as it was.
void DBusService::TakePlatformData(const QVariantMap& platformData)
{
    // Read by the platform when the window asks to be activated, so the desktop allows it.
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    const QString startupId = platformData.value(QStringLiteral("desktop-startup-id")).toString();
    if (!startupId.isEmpty())
        qputenv("DESKTOP_STARTUP_ID", startupId.toUtf8());
}

// Sends the error only while a bus call is being handled; a direct C++ call is refused silently.
// It does not end the request, so the caller must return after it.
void DBusService::Refuse(const QString& error, const QString& message)
{
    if (calledFromDBus())
        sendErrorReply(error, message);
}

void DBusService::Activate(const QVariantMap& platformData)
{
    TakePlatformData(platformData);
    // The empty text stands for no word and skips the word checks; without a target it is queued
    // like any other.
    Run(QString());
}

void DBusService::Open(const QStringList& uris, const QVariantMap& platformData)
{
    // All or nothing: one bad URI refuses the whole request.
    QStringList words;
    for (const QString& uri : uris) {
        const std::optional<QString> word = LookupUriText(uri);
        if (!word) {
            Refuse(dbus::InvalidArgsError(), QStringLiteral("not a brev-lookup: URI of a word"));
            return;
        }
        words.append(*word);
    }
    if (words.isEmpty()) {
        Refuse(dbus::InvalidArgsError(), QStringLiteral("no URI to open"));
        return;
    }
    // Reached only after the last URI has passed, so a good URI followed by a bad one starts no
    // look-up and sets no variable.
    TakePlatformData(platformData);
    for (const QString& word : words)
        Run(word);
}

namespace {

// The string inside an action's parameter, however QtDBus delivered the variant.
std::optional<QString> StringParameter(const QVariantList& parameter)
{
    if (parameter.size() != 1)
        return std::nullopt;
    QVariant value = parameter.front();
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // The type is compared, not converted, so the number 42 is refused rather than looked up as
    // "42".
    if (value.userType() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

void DBusService::ActivateAction(const QString& action, const QVariantList& parameter, const QVariantMap& platformData)
{
    if (action == dbus::LookupAction()) {
        const std::optional<QString> text = StringParameter(parameter);
        const std::optional<QString> word = text ? AcceptedLookupText(*text) : std::nullopt;
        if (!word) {
            Refuse(dbus::InvalidArgsError(), QStringLiteral("lookup takes one word"));
            return;
        }
        TakePlatformData(platformData);
        Run(*word);
    } else if (action == dbus::LookupSelectionAction() || action == dbus::LookupClipboardAction()) {
        if (!parameter.isEmpty()) {
            Refuse(dbus::InvalidArgsError(), QStringLiteral("%1 takes no parameter").arg(action));
            return;
        }
        TakePlatformData(platformData);
        LookUpSource(action == dbus::LookupSelectionAction());
    } else {
        Refuse(dbus::InvalidArgsError(), QStringLiteral("no action %1").arg(action));
    }
}

void DBusService::Lookup(const QString& text)
{
    const std::optional<QString> word = AcceptedLookupText(text);
    if (!word) {
        Refuse(dbus::InvalidArgsError(), QStringLiteral("Lookup takes one word"));
        return;
    }
    Run(*word);
}

// The call itself was well formed here, so an empty source gets NoWordError, not InvalidArgsError.
void DBusService::LookUpSource(bool selection)
{
    const QString text = ReadSelectionText(selection ? SelectionSource::Primary : SelectionSource::Clipboard);
    const std::optional<QString> word = FirstWord(text);
    if (!word) {
        Refuse(dbus::NoWordError(),
            selection ? QStringLiteral("no word is selected") : QStringLiteral("the clipboard holds no word"));
        return;
    }
    Run(*word);
}

// The service must be the parent: QtDBus gives an adaptor's call context to its parent, which is
// what lets Refuse answer the caller.
ApplicationAdaptor::ApplicationAdaptor(DBusService* service)
    : QDBusAbstractAdaptor(service)
    , service_(service)
{
}

void ApplicationAdaptor::Activate(const QVariantMap& platform_data)
{
    service_->Activate(platform_data);
}

void ApplicationAdaptor::Open(const QStringList& uris, const QVariantMap& platform_data)
{
    service_->Open(uris, platform_data);
}

void ApplicationAdaptor::ActivateAction(
    const QString& action_name, const QVariantList& parameter, const QVariantMap& platform_data)
{
    service_->ActivateAction(action_name, parameter, platform_data);
}

LookupAdaptor::LookupAdaptor(DBusService* service)
    : QDBusAbstractAdaptor(service)
    , service_(service)
{
}

void LookupAdaptor::Lookup(const QString& text)
{
    service_->Lookup(text);
}

// Carries no platform data, unlike the action of the same purpose, so the activation variables
// stay unchanged.
void LookupAdaptor::LookUpSelection()
{
    service_->LookUpSource(true);
}

void LookupAdaptor::LookUpClipboard()
{
    service_->LookUpSource(false);
}

} // namespace brev::ui
