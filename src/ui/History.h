#pragma once

#include "HistoryFile.h"

#include <QString>

namespace brev::ui {

class SearchBox;

// The lookup history: the search box's item list, newest first, kept in a text file (HistoryFile.h).

// Records a headword at the top of the box's history. An entry equal to it apart from case
// (the first one, from index 1) is removed and the new top entry becomes the box's selected
// one, its text put into the box with the caret at the end; otherwise the entry pushed to index
// HistoryLimit, if any, is removed. Runs no OnChange.
void AddToHistory(SearchBox& box, const QString& headword);

} // namespace brev::ui
