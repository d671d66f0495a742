#pragma once

#include "History.h"
#include "ListWindow.h"
#include "StartUpState.h"

#include "dictionary/Dictionary.h"
#include "lookup/Lookup.h"

#include <QString>

#include <memory>

namespace brev::ui {

// What the main window knows that no control shows: the dictionary and its start-up steps, the
// list's window of rows, the lookups, the headword the history records and the history itself,
// and how far start-up got. QtCore only, so its rules are tested without a window; the window
// keeps the controls and turns their events into calls.
class Viewer {
public:
    explicit Viewer(std::unique_ptr<WordForms> forms = std::make_unique<WordForms>());
    ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // Start-up's file steps, in their order. The letter index (raises EInOutError); false when
    // the word list or the article file is missing, and then nothing more is opened. Otherwise
    // the word list starts loading on a worker thread.
    bool BeginOpening(const QString& root);
    // The word list in place (EFOpenError), said plainly when it is empty, then the article file
    // (EMMFError, Exception). Each raises as the step it belongs to.
    void FinishOpening();
    // The window is closing: the list dropped, the article file closed.
    void Close();

    // Empty until FinishOpening puts the word list in place.
    const Dictionary& Dict() const { return *dict_; }
    Dictionary& Dict() { return *dict_; }
    bool IndexedMode() const { return dict_->IndexedMode; }
    bool ArticleFileOpen() const { return dict_->ArticleFileOpen(); }
    qint32 Count() const { return dict_->Count(); }
    QString Headword(qint32 entry) const { return dict_->Headword(entry).toString(); }

    // The list's rows in indexed mode: a window around each entry a search finds.
    const ListWindow& Rows() const { return listWindow_; }
    // Builds the window around the entry.
    const ListWindow& MoveRowsTo(qint32 entry);
    // The entry a row of the list shows.
    qint32 EntryOfRow(qint32 row) const { return dict_->IndexedMode ? listWindow_.Entry(row) : row; }

    // The row's entry becomes the current one, the one the history records; its page to show.
    EntryPage SelectRow(qint32 row);
    const QString& CurrentHeadword() const { return currentHeadword_; }

    // The lookup history, which the search box's drop-down shows.
    History& LookupHistory() { return history_; }
    const History& LookupHistory() const { return history_; }
    // Records CurrentHeadword at the top of the history.
    HistoryAddition AddToHistory() { return history_.Add(currentHeadword_); }

    // Every lookup of the window (LookupService::Look on this dictionary).
    LookupResult Look(QStringView text, LookupSource source);
    LookupService& Lookups() { return lookup_; }
    // The page the article pane shows for a miss: the text asked and its suggestions as links.
    QString MissPage(const LookupResult& miss) const;

    // 1: a selection whose headword differs from the search text in more than case empties the
    // search box. The search sets it to 0 around its own row change.
    qint32 ClearOnSelect = 1;
    // Start-up and shutdown as far as the window got.
    StartUpState& StartUp() { return startUp_; }
    // Start-up ran to its end.
    bool FormShown() const { return startUp_.FormShown(); }

private:
    std::unique_ptr<Dictionary> dict_;
    std::unique_ptr<DictionaryOpening> opening_;
    ListWindow listWindow_;
    LookupService lookup_;
    QString currentHeadword_;
    History history_;
    StartUpState startUp_;
};

} // namespace brev::ui
