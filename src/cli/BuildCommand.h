#pragma once

#include "Brevdict.h"

#include <QString>
#include <QStringList>

namespace brev::cli {

// "brevdict build": its arguments are everything after the word build. Relative paths are taken
// in directory when it is not empty. Writes a one-line summary to out; errors go to err, and
// progress too when err is a terminal. Returns ExitOk when built, ExitFailure when the build
// failed (nothing is changed then), ExitUsage for bad usage.
int RunBuild(const QStringList& args, const QString& directory, Streams io);

QString BuildUsageText();

} // namespace brev::cli
