/*
 * Decides between light and dark from the user's choice, the portal's last answer and the
 * application palette. Portal replies, portal signals, palette changes and SetChoice each end in
 * Update, which works the result out afresh and emits DarkChanged only when it differs from the
 * stored one. The portal is asked asynchronously, so the palette decides for "system" until an
 * answer comes.
 */
#include "ThemeWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace brev::ui {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The value inside however many variants the portal wrapped it in (Read wraps it twice).
std::optional<uint> SchemeOf(QVariant value)
{
    // A variant holding a variant holding 1 unwraps to 1 in two turns; the depth limit bounds the
    // loop on deeper nesting.
    for (int depth = 0;
         depth < 4 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // A value outside the enum counts as no answer, which leaves the decision to the palette.
    if (!ok || scheme > 2)
        return std::nullopt;
    return scheme;
}

bool PaletteIsDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

ThemeWatcher::ThemeWatcher(QObject* parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Subscribed before the first question, so a change made while the reply is under way is
        // still heard.
        bus.connect(
            kService, kPath, kInterface, QStringLiteral("SettingChanged"), this, SLOT(OnSettingChanged(QDBusMessage)));
        AskPortal(false);
    }
    // A signal emitted here reaches nobody, since no one can have connected yet: the creator reads
    // Dark() for the starting state.
    Update();
}

void ThemeWatcher::AskPortal(bool oldMethod)
{
    // ReadOne is the portal's newer method; an older portal has only Read.
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, kInterface, oldMethod ? QStringLiteral("Read") : QStringLiteral("ReadOne"));
    call << kGroup << kKey;
    // Asked without waiting: start-up never waits for a portal that is slow or absent.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, oldMethod] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // The retry passes true, so an unknown Read ends the matter instead of asking again. After
        // other errors the stored scheme stays as it was.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            SetPortalScheme(SchemeOf(reply.arguments().constFirst()));
        else if (!oldMethod && reply.errorName() == u"org.freedesktop.DBus.Error.UnknownMethod")
            AskPortal(true);
    });
}

void ThemeWatcher::OnSettingChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() == 3 && args[0].toString() == kGroup && args[1].toString() == kKey)
        SetPortalScheme(SchemeOf(args[2]));
}

// An empty scheme replaces an earlier preference too, so Update goes back to the palette.
void ThemeWatcher::SetPortalScheme(std::optional<uint> scheme)
{
    portalScheme_ = scheme;
    Update();
}

void ThemeWatcher::SetChoice(ThemeChoice choice)
{
    choice_ = choice;
    Update();
}

bool ThemeWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // The base class returns false, so the event still reaches the application.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        Update();
    return QObject::eventFilter(watched, event);
}

void ThemeWatcher::Update()
{
    bool dark = false;
    switch (choice_) {
    case ThemeChoice::Light:
        break;
    case ThemeChoice::Dark:
        dark = true;
        break;
    case ThemeChoice::System:
        // With the system choice, 1 gives dark, 2 gives light, and 0 or no answer asks the
        // palette.
        if (portalScheme_ && *portalScheme_ != NoPreference)
            dark = *portalScheme_ == PreferDark;
        else
            dark = PaletteIsDark();
        break;
    }
    if (dark == dark_)
        return;
    // Stored before the signal, so a slot that calls Dark() sees the new value.
    dark_ = dark;
    emit DarkChanged(dark_);
}

} // namespace brev::ui
