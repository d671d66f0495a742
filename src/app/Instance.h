#pragma once

#include "app/CommandLine.h"

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace brev::app {

// The data folder the desktop entry starts the viewer in: $XDG_DATA_HOME/brev when that is an
// absolute path, else ~/.local/share/brev.
QString DefaultDataFolder();

// The bus name of the viewer for folder: the application id for the default data folder, else
// the id with a hash of the folder's canonical path, so two dictionaries still open side by side.
QString InstanceServiceName(const QString& folder, const QString& defaultFolder);

// The user's session bus, or nothing when there is none to reach (a bare console). Nothing is
// started, asked or printed when no address is known.
std::optional<QDBusConnection> SessionBus();

// How a running viewer took a request.
struct HandOver {
    enum class Result {
        Delivered, // done: this start ends with 0
        NoInstance, // nobody holds the name
        NotAnswering, // the holder is hung or gone: take the name over
        Refused, // the viewer said no (nothing selected, a bad word): message says why
    };
    Result result;
    QString message;
};

// Set by brev for brev-viewer when the running viewer did not answer: take its name at once.
inline constexpr const char* TakeOverVariable = "BREV_TAKE_OVER";

// The longest a start waits for a running viewer's answer before it takes the name over.
inline constexpr int HandOverTimeoutMs = 2000;

// Hands request to the viewer that holds service, with the activation token or startup id this
// process was given, so that the desktop lets the viewer raise its window.
HandOver HandOverRequest(
    const QDBusConnection& bus, const QString& service, const StartRequest& request, int timeoutMs = HandOverTimeoutMs);

// Claims service for this process. A viewer that is hung is replaced when replace is set; the
// name may in turn be taken from this one, should it hang.
bool ClaimService(const QDBusConnection& bus, const QString& service, bool replace);

// The instance question as a start asks it, with service's object already registered on bus:
// either this process is to run the viewer (it holds the name, or it runs alone when it could
// not get it), or the request went to the running viewer and the process ends with the code
// returned; err gets the reason of a refusal.
std::optional<int> ClaimOrHandOver(
    const QDBusConnection& bus, const QString& service, const StartRequest& request, std::ostream& err);

} // namespace brev::app
