#pragma once

#include <QString>
#include <QStringList>

#include <iosfwd>

class QIODevice;

namespace brev::cli {

// Exit codes of brevdict.
inline constexpr int ExitOk = 0;
inline constexpr int ExitNoMatch = 1; // nothing found (for lookup: some line), or problems found
inline constexpr int ExitFailure = 2; // the store raised
inline constexpr int ExitUsage = 64;

struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;
    bool errIsTerminal = false;
    // What commands that read text read; standard input when null.
    QIODevice* in = nullptr;
};

// How much of that input the commands that read it ask for at a time.
inline constexpr qint64 kInputReadSize = 1 << 16;

// Runs brevdict with its arguments (without the program name). With -C DIR the dictionary is
// DIR/brev/brev.* and build takes relative paths in DIR, as if the tool had been started there;
// the process's working directory does not change.
int Run(const QStringList& args, Streams io);

QString UsageText();

// Writes the text as UTF-8 and flushes, so that output and progress keep their order.
void WriteText(std::ostream& s, const QString& text);

} // namespace brev::cli
