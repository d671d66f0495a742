#pragma once

#include "Brevdict.h"

#include <QString>
#include <QStringList>

namespace brev::cli {

// brevdict lookup [--json] [TEXT]: the article of the entry TEXT finds through every word-forms
// step, or the headwords it may have meant. Without TEXT, each line of io.in (standard input
// when null) in turn, the dictionary opened once.
int RunLookup(const QStringList& args, const QString& directory, Streams io);

// brevdict find [--json] TEXT: the first entry whose headword begins with TEXT.
int RunFind(const QStringList& args, const QString& directory, Streams io);

// The longest line the batch lookup takes, in bytes; a longer one is refused, not read whole.
inline constexpr qsizetype kLongestLookupLine = 4096;

} // namespace brev::cli
