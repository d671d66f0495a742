#pragma once

#include <QString>
#include <QStringList>

namespace brev::ui {

// The lookup history's file: the search box's item list, newest first. QtCore only, so the
// sanitizer run and the fuzzers reach it without a GUI.

// Additions never let the history grow beyond this; a longer history read from the file stays.
inline constexpr int HistoryLimit = 24;

// The entries of a history file, in file order: a byte-order mark picks UTF-8, UTF-16LE or
// UTF-16BE, without one the bytes are Windows-1251; lines end at CR LF, CR or LF; U+0000 ends
// the text; entries are untrimmed and empty lines are kept. Raises EFOpenError.
QStringList LoadHistoryFile(const QString& path);

// Writes the entries, each followed by CR LF, the last one included; no entries give an empty
// file. The file is Windows-1251 without a mark, unless an entry has a character outside it or
// the file's first bytes would read as a byte-order mark (a first entry «яю», «юя» or «п»ї»):
// then the whole file is UTF-8 with its mark, so no entry comes back altered. The file is
// written under a temporary name in the same folder and renamed into place, so a failed save
// leaves the stored history as it was. Raises EFCreateError.
void SaveHistoryFile(const QString& path, const QStringList& entries);

} // namespace brev::ui
