#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

namespace brev::ui {

// The articles shown since start, walked back and forward as a browser walks its pages. Entries
// are the dictionary's entry numbers. Separate from the search box's lookup history, which
// records headwords by its own rules and is never touched from here.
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

    // Keeps the newest entries only.
    static constexpr qsizetype MaxEntries = 1000;

    // An article is on show. The same entry twice in a row is one entry; a new one drops the
    // entries ahead of the current one, as a browser does.
    void Visit(qint32 entry, Source source);
    // Ends a run of typing: the next typed find makes an entry of its own.
    void EndTypingRun() { typingRun_ = false; }

    // The entry to show, and now current; nothing at either end.
    std::optional<qint32> Back();
    std::optional<qint32> Forward();

    bool CanGoBack() const { return current_ > 0; }
    bool CanGoForward() const { return current_ + 1 < qsizetype(entries_.size()); }
    std::optional<qint32> Current() const;
    const std::vector<qint32>& Entries() const { return entries_; }

private:
    std::vector<qint32> entries_;
    qsizetype current_ = -1;
    bool typingRun_ = false;
};

} // namespace brev::ui
