#pragma once

#include <QString>
#include <QStringList>

namespace brev::ui {

class SearchBox;

// The lookup history: the search box's item list, newest first, kept in a text file.

// Additions never let the history grow beyond this; a longer history read from the file stays.
inline constexpr int HistoryLimit = 24;

// The entries of a history file, in file order: a byte-order mark picks UTF-8, UTF-16LE or
// UTF-16BE, without one the bytes are Windows-1251; lines end at CR LF, CR or LF; U+0000 ends
// the text; entries are untrimmed and empty lines are kept. Raises EFOpenError.
QStringList LoadHistoryFile(const QString& path);

// Writes the entries, each followed by CR LF, the last one included; no entries give an empty
// file. The file is Windows-1251 without a mark, unless an entry has a character outside it:
// then the whole file is UTF-8 with its mark, so no entry comes back altered. The file is
// written under a temporary name in the same folder and renamed into place, so a failed save
// leaves the stored history as it was. Raises EFCreateError.
void SaveHistoryFile(const QString& path, const QStringList& entries);

// Records a headword at the top of the box's history. An entry equal to it apart from case
// (the first one, from index 1) is removed and the new top entry becomes the box's selected
// one, its text put into the box with the caret at the end; otherwise the entry pushed to index
// HistoryLimit, if any, is removed. Runs no OnChange.
void AddToHistory(SearchBox& box, const QString& headword);

} // namespace brev::ui
