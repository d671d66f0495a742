#pragma once

#include "HistoryFile.h"

#include <QString>
#include <QStringList>

namespace brev::ui {

// What an addition did to the list, so that a view of it (the search box's drop-down) can do the
// same without being filled again.
struct HistoryAddition {
    // The entry the addition removed, by its index once the new entry stood on top; -1 for none.
    qint32 removed = -1;
    // The headword was there already, apart from case: the new top entry becomes the selected one.
    bool repeated = false;
};

// The lookup history, newest first, and its file (HistoryFile.h). QtCore only, so its rules are
// tested without a window; the search box shows it in its drop-down.
class History {
public:
    explicit History(QStringList entries = {});

    const QStringList& Entries() const { return entries_; }

    // Records a headword at the top. An entry equal to it apart from case (the first one, from
    // index 1) is removed; otherwise the entry pushed to index HistoryLimit, if any, is removed,
    // so a longer history read from the file keeps its length.
    HistoryAddition Add(const QString& headword);

    // Start-up's step (StartHistoryFile): the file's entries replace the list, and from then on
    // Save writes them back. Raises as StartHistoryFile; then nothing is ever saved.
    void Start(const QString& path);
    // Stores the entries in the file Start read; does nothing when start-up never loaded it, so an
    // empty list never goes over the stored one. A file found unsafe (EUnsafeHistory) is said once:
    // the rest of the session saves nothing. Raises as SaveHistoryFile.
    void Save();
    // Start-up loaded the file: only then may it be written back.
    bool Loaded() const { return loaded_; }

private:
    QStringList entries_;
    QString path_;
    bool loaded_ = false;
};

} // namespace brev::ui
