#pragma once

#include <QStringList>

#include <iosfwd>

namespace brev::cli {

// Exit codes of brevdict.
inline constexpr int ExitOk = 0;
inline constexpr int ExitNoMatch = 1; // find and lookup found nothing; check found problems
inline constexpr int ExitFailure = 2; // the store raised
inline constexpr int ExitUsage = 64;

struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;
};

// Runs brevdict with its arguments (without the program name). Changes the current directory
// for -C DIR, as if the tool had been started there.
int Run(const QStringList& args, Streams io);

QString UsageText();

} // namespace brev::cli
