#include "Navigation.h"

namespace brev::ui {

void Navigation::Visit(qint32 entry, Source source)
{
    const bool typing = source == Source::Typing;
    if (Current() == entry) {
        typingRun_ = typing && typingRun_;
        return;
    }
    // Only the newest of a run of keystrokes stays, unless something is ahead of it.
    if (typing && typingRun_ && current_ >= 0 && !CanGoForward()) {
        entries_[current_] = entry;
        // Typing back to the entry before the run leaves one entry, not two in a row.
        if (current_ > 0 && entries_[current_ - 1] == entry) {
            entries_.pop_back();
            --current_;
        }
        return;
    }
    entries_.resize(current_ + 1);
    entries_.push_back(entry);
    if (qsizetype(entries_.size()) > MaxEntries)
        entries_.erase(entries_.begin());
    current_ = qsizetype(entries_.size()) - 1;
    typingRun_ = typing;
}

std::optional<qint32> Navigation::Back()
{
    typingRun_ = false;
    if (!CanGoBack())
        return std::nullopt;
    return entries_[--current_];
}

std::optional<qint32> Navigation::Forward()
{
    typingRun_ = false;
    if (!CanGoForward())
        return std::nullopt;
    return entries_[++current_];
}

std::optional<qint32> Navigation::Current() const
{
    if (current_ < 0)
        return std::nullopt;
    return entries_[current_];
}

} // namespace brev::ui
