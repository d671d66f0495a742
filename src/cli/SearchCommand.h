#pragma once

#include "Brevdict.h"

#include <QString>
#include <QStringList>

namespace brev::cli {

QString SearchUsageText();

// brevdict search [--limit N] [--json] QUERY...: the articles that contain the query's words.
int RunSearch(const QStringList& args, const QString& directory, Streams io);

} // namespace brev::cli
