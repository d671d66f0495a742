#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <cstring>
#include <limits>
#include <type_traits>

namespace brev {

// Splits text into lines at '\n', each without its '\n' and a '\r' before it; text after the last
// '\n' is a line, an empty text has none. Looks at each unit once, and at most `limit` + 1 units
// of a line, so an endless line costs no more than a long one.
template <typename Char> class LineSplitter {
public:
    using View = std::conditional_t<std::is_same_v<Char, char>, QByteArrayView, QStringView>;

    explicit LineSplitter(View text, qsizetype limit = std::numeric_limits<qsizetype>::max())
        : text_(text)
        , limit_(limit)
    {
    }

    // Moves to the next line; false after the last.
    bool Next()
    {
        if (next_ >= text_.size())
            return false;
        ++number_;
        start_ = next_;
        // Room for the line, a \r and the \n.
        const qsizetype rest = text_.size() - start_;
        const qsizetype window = limit_ < rest - 2 ? limit_ + 2 : rest;
        const qsizetype nl = Find(start_, window);
        qsizetype end = nl >= 0 ? nl : start_ + window;
        next_ = nl >= 0 ? nl + 1 : start_ + window;
        if (end > start_ && text_[end - 1] == Char('\r'))
            --end;
        tooLong_ = end - start_ > limit_;
        if (tooLong_) {
            // Line() is its first `limit` units, and splitting ends here.
            end = start_ + limit_;
            next_ = text_.size();
        }
        line_ = text_.sliced(start_, end - start_);
        return true;
    }

    View Line() const { return line_; }
    // Counted from 1.
    qint64 Number() const { return number_; }
    // Where the line starts in the text.
    qsizetype Offset() const { return start_; }
    // The line runs past the limit.
    bool TooLong() const { return tooLong_; }

private:
    qsizetype Find(qsizetype from, qsizetype count) const
    {
        if constexpr (std::is_same_v<Char, char>) {
            const void* at = std::memchr(text_.data() + from, '\n', size_t(count));
            return at ? static_cast<const char*>(at) - text_.data() : -1;
        } else {
            const qsizetype at = text_.first(from + count).indexOf(u'\n', from);
            return at;
        }
    }

    View text_;
    View line_;
    qsizetype limit_;
    qsizetype next_ = 0;
    qsizetype start_ = 0;
    qint64 number_ = 0;
    bool tooLong_ = false;
};

} // namespace brev
