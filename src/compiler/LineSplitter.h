#pragma once

#include "InputWindow.h"

#include <limits>

namespace brev {

// Splits text into lines at '\n', each without its '\n' and a '\r' before it; text after the last
// '\n' is a line, an empty text has none. Looks at each unit once, and at most `limit` + 1 units
// of a line, so an endless line costs no more than a long one. The text is either at hand whole
// or read through a fill function (see InputWindow), which then holds no more than the longest
// line, up to the limit.
template <typename Char> class LineSplitter {
public:
    using View = typename InputWindow<Char>::View;

    explicit LineSplitter(View text, qsizetype limit = std::numeric_limits<qsizetype>::max())
        : window_(text)
        , limit_(limit)
    {
    }

    LineSplitter(typename InputWindow<Char>::Fill fill, qsizetype limit)
        : window_(std::move(fill))
        , limit_(limit)
    {
    }

    // Moves to the next line; false after the last. The line before it is no longer at hand.
    bool Next()
    {
        window_.Skip(skip_);
        skip_ = 0;
        if (stopped_ || !window_.Want(1))
            return false;
        ++number_;
        start_ = window_.Position();
        // Room for the line, a \r and the \n.
        const qsizetype span = limit_ > std::numeric_limits<qsizetype>::max() - 2 ? limit_ : limit_ + 2;
        const qsizetype nl = window_.Find(Char('\n'), span);
        const View text = window_.Available();
        const qsizetype window = std::min(text.size(), span);
        qsizetype end = nl >= 0 ? nl : window;
        skip_ = nl >= 0 ? nl + 1 : window;
        if (end > 0 && text[end - 1] == Char('\r'))
            --end;
        tooLong_ = end > limit_;
        if (tooLong_) {
            // Line() is its first `limit` units, and splitting ends here.
            end = limit_;
            stopped_ = true;
        }
        line_ = text.first(end);
        return true;
    }

    View Line() const { return line_; }
    // Counted from 1.
    qint64 Number() const { return number_; }
    // Where the line starts in the text.
    qint64 Offset() const { return start_; }
    // The line runs past the limit.
    bool TooLong() const { return tooLong_; }
    // What the splitter holds of a text it reads through a fill function.
    qsizetype Capacity() const { return window_.Capacity(); }

private:
    InputWindow<Char> window_;
    View line_;
    qsizetype limit_;
    qsizetype skip_ = 0;
    qint64 start_ = 0;
    qint64 number_ = 0;
    bool tooLong_ = false;
    bool stopped_ = false;
};

} // namespace brev
