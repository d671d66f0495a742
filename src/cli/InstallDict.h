#pragma once

#include "Brevdict.h"

#include <QString>

#include <functional>

namespace brev::cli {

// The folder the desktop launcher starts the viewer in: $XDG_DATA_HOME/brev, or
// ~/.local/share/brev when XDG_DATA_HOME is unset, empty or not an absolute path; with every link
// in it resolved where it stands, as the launcher resolves it.
QString UserDataFolder();

struct InstallRequest {
    QString source; // a folder holding brev/ (what build -o made), or that brev folder itself
    QString dataFolder; // the dictionary goes to dataFolder/brev
    QString sample; // the installed sample's brev folder: a link to it is replaced without asking
    bool yes = false; // replace whatever is there without asking
};

// Asks a yes/no question; empty when there is nobody to ask.
using Ask = std::function<bool(const QString& question)>;

// Copies the dictionary's files into dataFolder/brev, as files of mode 0644 less the umask; a
// link or anything but a regular file among them is refused. Something other than a link to the
// sample there is replaced only with yes or a yes from ask; with neither the install is declined.
// What is replaced loses only the dictionary's own files: anything else of the user's in that
// folder moves into the new one, and a link there is removed, never followed.
// Returns 0 when installed (or already there), 1 when declined, 2 on failure.
int InstallDictionary(const InstallRequest& request, const Ask& ask, Streams io);

// "brevdict install-dict [--yes] DIR": its arguments are everything after the command word.
// Asks on the terminal when standard input is one. A relative DIR is taken from directory.
int RunInstallDict(const QStringList& args, const QString& directory, Streams io);

QString InstallDictUsageText();

} // namespace brev::cli
