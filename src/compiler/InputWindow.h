#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

namespace brev {

// The part of a text that a reader is looking at: either the whole text, already in memory (a
// mapped file), or a buffer that a fill function refills as the reader moves on, which keeps the
// unread units and grows only as far as one read asks (a line up to its limit). A reader of a
// compressed input thus holds a buffer, not the input.
template <typename Char> class InputWindow {
public:
    using View = std::conditional_t<std::is_same_v<Char, char>, QByteArrayView, QStringView>;
    // Puts up to `room` next units at `out` and returns how many: fewer only at the end.
    using Fill = std::function<qsizetype(Char* out, qsizetype room)>;

    // What a refilled window holds at first: 1 MiB.
    static constexpr qsizetype kFirstCapacity = (qsizetype(1) << 20) / qsizetype(sizeof(Char));

    explicit InputWindow(View whole)
        : data_(DataOf(whole))
        , end_(whole.size())
        , ended_(true)
    {
    }

    explicit InputWindow(Fill fill, qsizetype capacity = kFirstCapacity)
        : fill_(std::move(fill))
        , buffer_(new Char[size_t(std::max<qsizetype>(capacity, 1))]) // filled before it is read
        , capacity_(std::max<qsizetype>(capacity, 1))
        , data_(buffer_.get())
    {
    }

    // The units from the current one on that are at hand.
    View Available() const { return View(data_ + at_, end_ - at_); }
    // Reads on until `count` units are at hand or the text ends; whether they are.
    bool Want(qsizetype count)
    {
        while (end_ - at_ < count && !ended_)
            Refill(count, count);
        return end_ - at_ >= count;
    }
    // Where `c` first is among the next `count` units (fewer at the end of the text), counted
    // from the current unit, reading on only as far as needed; -1 when it is not.
    qsizetype Find(Char c, qsizetype count)
    {
        qsizetype from = 0;
        for (;;) {
            const qsizetype have = std::min(count, end_ - at_);
            const Char* begin = data_ + at_;
            const Char* found = Search(begin + from, begin + have, c);
            if (found)
                return found - begin;
            if (have >= count || ended_)
                return -1;
            from = have;
            Refill(have + 1, count);
        }
    }
    // Moves past `count` units at hand.
    void Skip(qsizetype count)
    {
        Q_ASSERT(count <= end_ - at_);
        at_ += count;
    }
    // Of the current unit, from the start of the text.
    qint64 Position() const { return before_ + at_; }
    // Units the buffer holds room for (none when the whole text is at hand).
    qsizetype Capacity() const { return capacity_; }

private:
    static const Char* DataOf(View view)
    {
        if constexpr (std::is_same_v<Char, char>)
            return view.data();
        else
            return view.utf16();
    }

    static const Char* Search(const Char* from, const Char* to, Char c)
    {
        if (from >= to)
            return nullptr;
        if constexpr (std::is_same_v<Char, char>)
            return static_cast<const Char*>(std::memchr(from, c, size_t(to - from)));
        const Char* at = std::find(from, to, c);
        return at == to ? nullptr : at;
    }

    // Keeps the units at hand, at the buffer's start, with room for at least `least` of them
    // (growing it towards `most` when it is full), and fills the rest of it.
    void Refill(qsizetype least, qsizetype most)
    {
        // Never negative; said so that gcc need not warn of a copy of 2^63 bytes at -O1.
        const qsizetype kept = std::max<qsizetype>(end_ - at_, 0);
        if (least > capacity_) {
            const qsizetype grown = std::max(least, std::min(capacity_ * 2, most));
            std::unique_ptr<Char[]> buffer(new Char[size_t(grown)]);
            std::memcpy(buffer.get(), buffer_.get() + at_, size_t(kept) * sizeof(Char));
            buffer_ = std::move(buffer);
            capacity_ = grown;
        } else if (at_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + at_, size_t(kept) * sizeof(Char));
        }
        before_ += at_;
        at_ = 0;
        end_ = kept;
        data_ = buffer_.get();
        const qsizetype room = capacity_ - end_;
        const qsizetype got = fill_(buffer_.get() + end_, room);
        end_ += got;
        if (got < room)
            ended_ = true;
    }

    Fill fill_;
    std::unique_ptr<Char[]> buffer_;
    qsizetype capacity_ = 0;
    const Char* data_ = nullptr;
    qsizetype at_ = 0;
    qsizetype end_ = 0;
    qint64 before_ = 0; // units moved out of the buffer
    bool ended_ = false;
};

} // namespace brev
