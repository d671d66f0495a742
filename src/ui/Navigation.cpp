#include "Navigation.h"

#include <utility>

namespace brev::ui {

void Navigation::Visit(qint32 entry, Source source)
{
    const bool typing = source == Source::Typing;
    const Step step = Step::Article(entry);
    if (Current() == step) {
        typingRun_ = typing && typingRun_;
        return;
    }
    // Only the newest of a run of keystrokes stays, unless something is ahead of it.
    if (typing && typingRun_ && current_ >= 0 && !CanGoForward()) {
        steps_[current_] = step;
        // Typing back to the entry before the run leaves one entry, not two in a row.
        if (current_ > 0 && steps_[current_ - 1] == step) {
            steps_.pop_back();
            --current_;
        }
        return;
    }
    Add(step);
    typingRun_ = typing;
}

void Navigation::VisitResults(const QString& query)
{
    typingRun_ = false;
    const Step step = Step::Results(query);
    if (Current() != step)
        Add(step);
}

void Navigation::Add(Step step)
{
    steps_.resize(current_ + 1);
    steps_.push_back(std::move(step));
    if (qsizetype(steps_.size()) > MaxEntries)
        steps_.erase(steps_.begin());
    current_ = qsizetype(steps_.size()) - 1;
}

std::optional<Navigation::Step> Navigation::Back()
{
    typingRun_ = false;
    if (!CanGoBack())
        return std::nullopt;
    return steps_[--current_];
}

std::optional<Navigation::Step> Navigation::Forward()
{
    typingRun_ = false;
    if (!CanGoForward())
        return std::nullopt;
    return steps_[++current_];
}

std::optional<Navigation::Step> Navigation::Current() const
{
    if (current_ < 0)
        return std::nullopt;
    return steps_[current_];
}

} // namespace brev::ui
