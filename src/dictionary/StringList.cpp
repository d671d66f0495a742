#include "StringList.h"

#include "Exceptions.h"
#include "MappedFile.h"
#include "TextCodec.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brev {

namespace {

#if defined(__SSE2__)
// Bit k set when unit k of the 16 at p is one a split must look at: the separator, or a unit at
// or below CR (the line ends, U+0000, and the rare other control characters, which it passes).
quint32 StopMask(const char16_t* p, __m128i cr, __m128i sep)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    const __m128i hitA = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(a, cr), zero), _mm_cmpeq_epi16(a, sep));
    const __m128i hitB = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(b, cr), zero), _mm_cmpeq_epi16(b, sep));
    return quint32(_mm_movemask_epi8(_mm_packs_epi16(hitA, hitB)));
}
#endif

// The first position at or after `from` whose unit is u; `size` when there is none.
qsizetype FindUnit(const char16_t* p, qsizetype from, qsizetype size, char16_t u)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i vu = _mm_set1_epi16(short(u));
    for (; i + 32 <= size; i += 32) {
        const __m128i* v = reinterpret_cast<const __m128i*>(p + i);
        const __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(v), vu), _mm_cmpeq_epi16(_mm_loadu_si128(v + 1), vu)),
            _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(v + 2), vu), _mm_cmpeq_epi16(_mm_loadu_si128(v + 3), vu)));
        if (_mm_movemask_epi8(any) != 0)
            break;
    }
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, vu));
        if (mask != 0)
            return i + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; i < size; ++i)
        if (p[i] == u)
            return i;
    return size;
}

bool IsLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\0';
}

} // namespace

void StringList::LoadFromFile(const QString& path)
{
    auto file = std::make_shared<const MappedFile>(path);
    const QByteArrayView bytes = file->Bytes();
    // UTF-16LE with a whole number of code units is this machine's own text: no decoding, no copy.
    // An odd last byte decodes to U+FFFD, so that rare file takes the decoder's way.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && file->Mapped() && bytes.size() % 2 == 0 && bytes.startsWith(Utf16LeMark)) {
        text_.clear();
        mapping_ = std::move(file);
        Split(Units(), (bytes.size() - Utf16LeMark.size()) / 2);
        return;
    }
    SetText(DecodeText(bytes));
}

void StringList::SetText(QString text)
{
    text_ = std::move(text);
    mapping_.reset();
    Split(Units(), text_.size());
}

void StringList::Clear()
{
    text_.clear();
    mapping_.reset();
    starts_.clear();
    nameHeads_.clear();
}

const char16_t* StringList::Units() const
{
    return mapping_ ? reinterpret_cast<const char16_t*>(mapping_->Bytes().data() + Utf16LeMark.size())
                    : reinterpret_cast<const char16_t*>(text_.utf16());
}

void StringList::Split(const char16_t* units, qsizetype size)
{
    starts_.clear();
    nameHeads_.clear();
    // A word list's lines are about 24 units long and a history's shorter; capacity that no line
    // fills is never touched, so it costs address space only, while a regrowth would copy the
    // table and touch twice its memory.
    const size_t guess = size_t(size / 8) + 1;
    starts_.reserve(guess + 1);
    nameHeads_.reserve(guess);
    const char16_t sep = separator_.unicode();
    const bool sepSplits = !IsLineEnd(sep);
    qsizetype lineStart = 0;
    char16_t head = 0;
    bool named = false;
    // Takes the unit at p, one the scan stopped at; false once the text has ended.
    const auto stop = [&](qsizetype p) {
        // The LF of a CR LF, or a unit that is text.
        if (p < lineStart)
            return true;
        const char16_t c = units[p];
        if (c == sep && sepSplits) {
            if (!named) {
                named = true;
                head = p > lineStart ? units[lineStart] : u'\0';
            }
            return true;
        }
        if (c == u'\0') {
            if (p > lineStart) {
                starts_.push_back(quint32(lineStart));
                nameHeads_.push_back(head);
            }
            lineStart = p;
            return false;
        }
        if (c != u'\r' && c != u'\n')
            return true;
        starts_.push_back(quint32(lineStart));
        nameHeads_.push_back(head);
        lineStart = p + 1;
        if (c == u'\r' && lineStart < size && units[lineStart] == u'\n')
            ++lineStart;
        head = u'\0';
        named = false;
        return true;
    };
    // A word list is mostly text between the units to stop at: sixteen units are tested at a
    // time, and only the stops are visited.
    qsizetype p = 0;
    bool going = true;
#if defined(__SSE2__)
    const __m128i crs = _mm_set1_epi16(short(u'\r'));
    const __m128i seps = _mm_set1_epi16(short(sep));
    for (; going && p + 16 <= size; p += 16) {
        for (quint32 mask = StopMask(units + p, crs, seps); mask != 0; mask &= mask - 1) {
            if (!stop(p + __builtin_ctz(mask))) {
                going = false;
                break;
            }
        }
    }
#endif
    for (; going && p < size; ++p)
        if (units[p] <= u'\r' || units[p] == sep)
            going = stop(p);
    // The last line needs no line end.
    if (going && lineStart < size) {
        starts_.push_back(quint32(lineStart));
        nameHeads_.push_back(head);
        lineStart = size;
    }
    starts_.push_back(quint32(lineStart));
}

quint32 StringList::NameEnd(const char16_t* units, Line line, quint32 from) const
{
    const char16_t sep = separator_.unicode();
    // A line end never stands inside a line, so it separates nothing.
    if (IsLineEnd(sep))
        return kNoName;
    const qsizetype at = FindUnit(units + line.start, qsizetype(from), qsizetype(line.length), sep);
    return at == qsizetype(line.length) ? kNoName : quint32(at);
}

void StringList::SetNameValueSeparator(QChar separator)
{
    if (separator == separator_)
        return;
    separator_ = separator;
    FindNames();
}

void StringList::FindNames()
{
    const char16_t* units = Units();
    for (qint32 k = 0; k < Count(); ++k) {
        const Line line = At(k);
        const quint32 nameEnd = NameEnd(units, line);
        nameHeads_[size_t(k)] = nameEnd == kNoName || nameEnd == 0 ? u'\0' : units[line.start];
    }
}

StringList::Line StringList::At(qint32 i) const
{
    if (i < 0 || i >= Count())
        throw EStringListError::OutOfBounds(i);
    const char16_t* units = Units();
    const quint32 start = starts_[size_t(i)];
    quint32 end = starts_[size_t(i) + 1];
    // Less the line end: LF, CR or CR LF (a line's own text holds neither).
    if (end > start && units[end - 1] == u'\n')
        --end;
    if (end > start && units[end - 1] == u'\r')
        --end;
    return { start, end - start };
}

QStringView StringList::Strings(qint32 i) const
{
    const Line line = At(i);
    return QStringView(Units() + line.start, qsizetype(line.length));
}

QStringView StringList::Names(qint32 i) const
{
    const Line line = At(i);
    const quint32 nameEnd = NameEnd(Units(), line);
    return nameEnd == kNoName ? QStringView() : QStringView(Units() + line.start, qsizetype(nameEnd));
}

QStringView StringList::Values(qint32 i) const
{
    const Line line = At(i);
    // An empty name has no value; nameHeads_ says so without a search.
    if (nameHeads_[size_t(i)] == u'\0')
        return QStringView();
    const quint32 nameEnd = NameEnd(Units(), line);
    return QStringView(Units() + line.start + nameEnd + 1, qsizetype(line.length - nameEnd - 1));
}

std::optional<qint32> StringList::FindNamePrefix(QStringView prefix, qint32 first, qint32 last) const
{
    // The walk would read Names(first) before anything else.
    if (first < 0)
        throw EStringListError::OutOfBounds(first);
    const qint32 stop = std::min(last, Count() - 1);
    if (first <= stop) {
        if (prefix.isEmpty())
            return first;
        const char16_t* units = Units();
        const char16_t head = prefix[0].unicode();
        const auto length = quint32(prefix.size());
        // A name holds no separator, so no name begins with a prefix that does.
        const bool prefixNamesNothing = prefix.contains(separator_);
        const size_t bytes = size_t(prefix.size()) * sizeof(char16_t);
        // An empty name has head 0, which no prefix begins with (a list's text holds no U+0000).
        for (qsizetype k = first; k <= stop && !prefixNamesNothing; ++k) {
            k = FindUnit(nameHeads_.data(), k, qsizetype(stop) + 1, head);
            if (k > stop)
                break;
            const Line line = At(qint32(k));
            // The name begins with the prefix: the line does, and its first separator comes after.
            if (line.length > length && std::memcmp(units + line.start, prefix.utf16(), bytes) == 0
                && NameEnd(units, line, length) != kNoName)
                return qint32(k);
        }
    }
    // No match inside the list; the walk goes on past its end when the range does.
    if (last > stop)
        throw EStringListError::OutOfBounds(std::max(first, Count()));
    return std::nullopt;
}

} // namespace brev
