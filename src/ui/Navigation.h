#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace brev::ui {

// The articles and the full-text results pages shown since start, walked back and forward as a
// browser walks its pages. Articles are the dictionary's entry numbers, results pages the query
// searched for. Separate from the search box's lookup history, which records headwords by its
// own rules and is never touched from here.
class Navigation {
public:
    // How an article came to be shown.
    enum class Source {
        // Picked in the list, looked up by a double-click or a clicked reference: a new entry.
        Pick,
        // Found while typing in the search box: each keystroke shows an article, and only the
        // last one of a run of keystrokes is worth going back to, so it replaces the entry the
        // run made before.
        Typing,
    };

    // One step of the walk: an article, or the first page of a full-text search's results.
    struct Step {
        // The article's entry number; -1 for a results page.
        qint32 entry = -1;
        // What the results page searched for; empty for an article.
        QString query;

        static Step Article(qint32 entry) { return { entry, QString() }; }
        static Step Results(const QString& query) { return { -1, query }; }
        bool IsResults() const { return entry < 0; }
        bool operator==(const Step&) const = default;
    };

    // Keeps the newest steps only.
    static constexpr qsizetype MaxEntries = 1000;

    // An article is on show. The same entry twice in a row is one entry; a new one drops the
    // steps ahead of the current one, as a browser does.
    void Visit(qint32 entry, Source source);
    // A full-text search's results are on show (more of them on the same page are no new step):
    // a step as a picked article is, and the end of a run of typing.
    void VisitResults(const QString& query);
    // Ends a run of typing: the next typed find makes an entry of its own.
    void EndTypingRun() { typingRun_ = false; }

    // The step to show, and now current; nothing at either end.
    std::optional<Step> Back();
    std::optional<Step> Forward();

    bool CanGoBack() const { return current_ > 0; }
    bool CanGoForward() const { return current_ + 1 < qsizetype(steps_.size()); }
    std::optional<Step> Current() const;
    const std::vector<Step>& Steps() const { return steps_; }

private:
    void Add(Step step);

    std::vector<Step> steps_;
    qsizetype current_ = -1;
    bool typingRun_ = false;
};

} // namespace brev::ui
