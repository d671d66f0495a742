#pragma once

#include "Brevdict.h"

#include <QString>
#include <QStringList>

namespace brev::cli {

QString IndexUsageText();

// brevdict index [DIR]: adds the full-text index to the dictionary in DIR/brev (DIR defaults to
// the -C folder or the current one), replacing any it has.
int RunIndex(const QStringList& args, const QString& directory, Streams io);

// Writes folder/brev.fts, with a progress line on a terminal. Raises what WriteFullTextIndex raises.
void WriteIndexInto(const QString& folder, Streams io);

} // namespace brev::cli
