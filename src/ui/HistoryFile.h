#pragma once

#include "dictionary/Exceptions.h"
#include "dictionary/FileLayout.h"

#include <QString>
#include <QStringList>

namespace brev::ui {

// The lookup history's file: the search box's item list, newest first. QtCore only, so the
// sanitizer run and the fuzzers reach it without a GUI.

// Additions never let the history grow beyond this; a longer history read from the file stays.
inline constexpr int HistoryLimit = 24;

// A history that is not used because the history file, or its folder, is a link or not a regular
// file or folder: a dictionary's folder may bring either, pointing at a file of the user's. Its
// message says which; the session goes on without reading or saving the history.
class EUnsafeHistory : public Exception {
public:
    using Exception::Exception;
};

// The longest entry a history keeps: a longer line read from the file is cut to this many UTF-16
// code units, the most a headword can have, so that a damaged or planted file cannot make every
// showing of the drop-down lay out megabytes of text.
inline constexpr qsizetype MaxHistoryEntryLength = MaxHeadwordLength;

// Start-up's step: the history file's folder is created when it is missing (a failure shows up
// as the file's error), then the file is loaded, or, when missing, written empty. Raises
// EUnsafeHistory, EFOpenError and EFCreateError.
QStringList StartHistoryFile(const QString& path);

// The entries of a history file, in file order, each cut to MaxHistoryEntryLength: a byte-order mark picks UTF-8,
// UTF-16LE or UTF-16BE, without one the bytes are Windows-1251; lines end at CR LF, CR or LF; U+0000 ends the text;
// entries are untrimmed and empty lines are kept. Neither the file nor its folder is read through a link. Raises
// EUnsafeHistory and EFOpenError.
QStringList LoadHistoryFile(const QString& path);

// Writes the entries, each followed by CR LF, the last one included; no entries give an empty
// file. The file is Windows-1251 without a mark, unless an entry has a character outside it or
// the file's first bytes would read as a byte-order mark (a first entry «яю», «юя» or «п»ї»):
// then the whole file is UTF-8 with its mark, so no entry comes back altered. The file is
// written under a temporary name in the same folder and renamed into place, so a failed save
// leaves the stored history as it was; nothing is written through a link. Raises EUnsafeHistory
// and EFCreateError.
void SaveHistoryFile(const QString& path, const QStringList& entries);

} // namespace brev::ui
