#include "StringList.h"

#include "RegularFile.h"

#include "Exceptions.h"
#include "TextCodec.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brev {

namespace {

// Calls at(j) for each position j in [0, size) whose unit is a, b, c or d, in order, until at returns
// true. Sixteen units at a time where the processor allows, as one bit mask: a word list is mostly
// text between those units, and lines are short, so a search per field would cost more in calls.
template <typename At>
void ForEachOf(const char16_t* p, qsizetype size, char16_t a, char16_t b, char16_t c, char16_t d, At at)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    const __m128i vc = _mm_set1_epi16(short(c));
    const __m128i vd = _mm_set1_epi16(short(d));
    const auto hits = [&](const char16_t* q) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)),
            _mm_or_si128(_mm_cmpeq_epi16(v, vc), _mm_cmpeq_epi16(v, vd)));
    };
    for (; i + 16 <= size; i += 16) {
        // Each 16-bit hit is 0 or -1, so packing to bytes keeps one bit per unit.
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(hits(p + i), hits(p + i + 8))));
        for (; mask != 0; mask &= mask - 1)
            if (at(i + __builtin_ctz(mask)))
                return;
    }
#endif
    for (; i < size; ++i)
        if ((p[i] == a || p[i] == b || p[i] == c || p[i] == d) && at(i))
            return;
}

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

// A read-only private mapping of a whole file; the lines point into it for the list's life.
struct StringList::Mapping {
    void* base = MAP_FAILED;
    size_t size = 0;
    const char16_t* units = nullptr;

    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping()
    {
        if (base != MAP_FAILED)
            ::munmap(base, size);
    }
};

void StringList::LoadFromFile(const QString& path)
{
    // Only a regular file: a FIFO or a device in its place would block or never end.
    const RegularFile file = OpenRegularFile(path);
    if (file.fd < 0)
        throw EFOpenError::ForPath(path, file.ErrorText());
    auto mapping = std::make_shared<Mapping>();
    if (file.size > 0) {
        // Populated at once: every page is about to be read.
        void* base = ::mmap(nullptr, size_t(file.size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
        if (base != MAP_FAILED) {
            mapping->base = base;
            mapping->size = size_t(file.size);
        }
    }
    ::close(file.fd);
    if (mapping->base == MAP_FAILED) {
        // Empty, or a mapping refused: read it as a stream.
        SetText(DecodeText(ReadWholeFile(path)));
        return;
    }

    const auto* bytes = static_cast<const unsigned char*>(mapping->base);
    const size_t size = mapping->size;
    // UTF-16LE with a whole number of code units is this machine's own text: no decoding, no copy.
    // An odd last byte decodes to U+FFFD, so that rare file takes the decoder's way.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && size >= 2 && size % 2 == 0 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        const char16_t* units = reinterpret_cast<const char16_t*>(bytes + 2);
        qsizetype count = qsizetype(size - 2) / 2;
        mapping->units = units;
        text_.clear();
        mapping_ = std::move(mapping);
        Split(mapping_->units, count);
        return;
    }
    SetText(DecodeText(QByteArrayView(bytes, qsizetype(size))));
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
    lines_.clear();
    nameHeads_.clear();
}

const char16_t* StringList::Units() const
{
    return mapping_ ? mapping_->units : reinterpret_cast<const char16_t*>(text_.utf16());
}

void StringList::Split(const char16_t* units, qsizetype size)
{
    lines_.clear();
    nameHeads_.clear();
    // One line per ~24 units is typical of a word list; a wrong guess only costs a regrowth.
    lines_.reserve(size_t(size / 24));
    const char16_t sep = separator_.unicode();
    qsizetype start = 0;
    quint32 nameEnd = kNoName;
    bool textEnded = false;
    ForEachOf(units, size, u'\r', u'\n', u'\0', sep, [&](qsizetype j) {
        if (j < start) // the LF of a CR LF, already taken with its CR
            return false;
        const char16_t c = units[j];
        if (!IsLineEnd(c)) {
            if (nameEnd == kNoName)
                nameEnd = quint32(j - start);
            return false;
        }
        // U+0000 ends the text; an empty line there is no line.
        textEnded = c == u'\0';
        if (!textEnded || j > start)
            lines_.push_back({ quint32(start), quint32(j - start), nameEnd });
        if (textEnded)
            return true;
        start = j + 1;
        if (c == u'\r' && start < size && units[start] == u'\n')
            ++start;
        nameEnd = kNoName;
        return false;
    });
    // The last line may have no line break.
    if (!textEnded && start < size)
        lines_.push_back({ quint32(start), quint32(size - start), nameEnd });
    nameHeads_.resize(lines_.size());
    for (size_t k = 0; k < lines_.size(); ++k) {
        const Line& line = lines_[k];
        nameHeads_[k] = line.nameEnd == kNoName || line.nameEnd == 0 ? u'\0' : units[line.start];
    }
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
    const char16_t sep = separator_.unicode();
    for (size_t k = 0; k < lines_.size(); ++k) {
        Line& line = lines_[k];
        const qsizetype at = IsLineEnd(sep) ? line.length : FindUnit(units + line.start, 0, line.length, sep);
        line.nameEnd = at == qsizetype(line.length) ? kNoName : quint32(at);
        nameHeads_[k] = line.nameEnd == kNoName || line.nameEnd == 0 ? u'\0' : units[line.start];
    }
}

const StringList::Line& StringList::At(qint32 i) const
{
    if (i < 0 || i >= Count())
        throw EStringListError::OutOfBounds(i);
    return lines_[size_t(i)];
}

QStringView StringList::Strings(qint32 i) const
{
    const Line& line = At(i);
    return QStringView(Units() + line.start, qsizetype(line.length));
}

QStringView StringList::Names(qint32 i) const
{
    const Line& line = At(i);
    return line.nameEnd == kNoName ? QStringView() : QStringView(Units() + line.start, qsizetype(line.nameEnd));
}

QStringView StringList::Values(qint32 i) const
{
    const Line& line = At(i);
    if (line.nameEnd == kNoName || line.nameEnd == 0)
        return QStringView();
    return QStringView(Units() + line.start + line.nameEnd + 1, qsizetype(line.length - line.nameEnd - 1));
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
        const size_t bytes = size_t(prefix.size()) * sizeof(char16_t);
        // An empty name has head 0, which no prefix begins with (a list's text holds no U+0000).
        for (qsizetype k = first; k <= stop; ++k) {
            k = FindUnit(nameHeads_.data(), k, qsizetype(stop) + 1, head);
            if (k > stop)
                break;
            const Line& line = lines_[size_t(k)];
            if (line.nameEnd != kNoName && line.nameEnd >= quint32(prefix.size())
                && std::memcmp(units + line.start, prefix.utf16(), bytes) == 0)
                return qint32(k);
        }
    }
    // No match inside the list; the walk goes on past its end when the range does.
    if (last > stop)
        throw EStringListError::OutOfBounds(std::max(first, Count()));
    return std::nullopt;
}

} // namespace brev
