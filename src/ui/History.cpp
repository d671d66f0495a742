/*
 * Keeps the lookup list in memory and ties it to its file: Save writes only after Start has loaded
 * successfully.
 */
#include "History.h"

#include "TextCompare.h"

#include <utility>

namespace brev::ui {

History::History(QStringList entries)
    : entries_(std::move(entries))
{
}

HistoryAddition History::Add(const QString& headword)
{
    entries_.prepend(headword);
    // Starts past the new entry, which would match itself. Adding "b" to A, B, C gives b, A, B, C;
    // B goes and { 2, true } is returned.
    for (qint32 k = 1; k < entries_.size(); ++k) {
        if (SameTextIgnoringCase(entries_.at(k), headword)) {
            entries_.removeAt(k);
            return { k, true };
        }
    }
    if (entries_.size() > HistoryLimit) {
        entries_.removeAt(HistoryLimit);
        return { HistoryLimit, false };
    }
    return {};
}

void History::Start(const QString& path)
{
    entries_ = StartHistoryFile(path);
    path_ = path;
    loaded_ = true;
}

void History::Save()
{
    if (!loaded_)
        return;
    try {
        SaveHistoryFile(path_, entries_);
    } catch (const EUnsafeHistory&) {
        loaded_ = false;
        throw;
    }
}

} // namespace brev::ui
