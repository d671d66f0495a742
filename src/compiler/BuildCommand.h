#pragma once

#include <QStringList>

#include <iosfwd>

namespace brev {

// "brevdict build": its arguments are everything after the word build. Writes a one-line summary
// to out; errors go to err. Returns 0 when built, 2 when the build failed (nothing is changed
// then), 64 for bad usage. Shows progress on err when err is a terminal.
int RunBuild(const QStringList& args, std::ostream& out, std::ostream& err);

QString BuildUsageText();

} // namespace brev
