#pragma once

#include <QString>

namespace brev {

// The input format ("tsv", "dsl", "stardict", "dictd") a file plainly is by its name, the files
// beside it and its first bytes, or "binary" for data that no importer reads; empty when it could
// be any.
QString GuessInputKind(const QString& path);

// Raises BuildError when the file is plainly of another kind than `from` says, naming the kind it
// looks like and the --from that reads it.
void CheckInputKind(const QString& from, const QString& path);

// The base name of a dictd dictionary given as NAME, NAME.index, NAME.dict or NAME.dict.dz.
QString DictdBase(const QString& path);

} // namespace brev
