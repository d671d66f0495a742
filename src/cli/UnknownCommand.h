#pragma once

#include "Brevdict.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace brev {
class Dictionary;
}

namespace brev::cli {

// "brevdict unknown [FILE]": reads UTF-8 text from FILE, or from standard input without one or
// with "-", splits it into words at Unicode word boundaries, and prints each word with a letter
// that no lookup step finds (the search, then the word forms), once, in the order the words first
// appear, one a line. Returns ExitOk when every word was found, ExitNoMatch when some were not,
// ExitFailure when the dictionary or the input failed, ExitUsage for bad usage.
int RunUnknown(const QStringList& args, const QString& directory, Streams io);

// The words seen are remembered up to this many; past that, the memory starts afresh, so a word
// may then come out once more. With the input read in pieces, memory stays bounded on any input.
inline constexpr qsizetype kUnknownSeenLimit = 1 << 18;

// The filter itself, for input already open.
int PrintUnknownWords(const Dictionary& d, QIODevice& input, Streams io, qsizetype seenLimit = kUnknownSeenLimit);

} // namespace brev::cli
