#include "DictionaryBuilder.h"

#include "BuildError.h"
#include "HeadwordOrder.h"
#include "OutputFolder.h"

#include "dictionary/Exceptions.h"
#include "dictionary/FileLayout.h"
#include "dictionary/Search.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace brev {

namespace {

// The stored form of each code unit, worked out once: upper case, then Ё made Е.
const std::array<char16_t, 65536>& CapitalTable()
{
    static const std::array<char16_t, 65536> table = [] {
        QString all(65536, Qt::Uninitialized);
        for (int c = 0; c < 65536; ++c)
            all[c] = QChar(char16_t(c));
        const QString upper = ReplaceYo(UpperCaseUnits(all));
        std::array<char16_t, 65536> t {};
        for (int c = 0; c < 65536; ++c)
            t[c] = upper[c].unicode();
        return t;
    }();
    return table;
}

constexpr quint64 kOnes = 0x0101010101010101u;
constexpr quint64 kHighBits = 0x8080808080808080u;

// Whether one of the eight bytes of w is zero, or is c.
bool HasZeroByte(quint64 w)
{
    return ((w - kOnes) & ~w & kHighBits) != 0;
}
bool HasByte(quint64 w, uchar c)
{
    return HasZeroByte(w ^ (kOnes * c));
}

bool IsEscaped(uchar next)
{
    return next == 'n' || next == 't' || next == '\\';
}

struct Utf8Scan {
    qint64 units = 0; // UTF-16 code units the text decodes to
    bool valid = true;
    bool nul = false;
};

// A run of two-byte sequences, the bulk of Cyrillic text: how many bytes of it start at p.
inline qsizetype TwoByteRun(const uchar* p, const uchar* end)
{
    const uchar* q = p;
    while (end - q >= 2 && q[0] >= 0xC2 && q[0] <= 0xDF && (q[1] & 0xC0) == 0x80)
        q += 2;
    return q - p;
}

// An ASCII run without a backslash or U+0000, eight bytes at a time: how many bytes of it start at p.
inline qsizetype PlainAsciiRun(const uchar* p, const uchar* end)
{
    const uchar* q = p;
    while (end - q >= 8) {
        quint64 w;
        std::memcpy(&w, q, 8);
        if ((w & kHighBits) != 0 || HasZeroByte(w) || HasByte(w, '\\'))
            break;
        q += 8;
    }
    return q - p;
}

// Checks UTF-8 as FirstBadUtf8 does (no overlong forms, surrogates or values past U+10FFFF) and
// counts its code units; with `escapes`, \n, \t and \\ count as one.
Utf8Scan ScanUtf8(const uchar* p, const uchar* end, bool escapes)
{
    Utf8Scan scan;
    qint64 units = 0;
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            const qsizetype run = PlainAsciiRun(p, end);
            if (run > 0) {
                p += run;
                units += run;
                continue;
            }
            if (b == 0)
                scan.nul = true;
            else if (escapes && b == '\\' && end - p >= 2 && IsEscaped(p[1]))
                ++p;
            ++p;
            ++units;
        } else if (b >= 0xC2 && b <= 0xDF) {
            const qsizetype run = TwoByteRun(p, end);
            if (run == 0)
                return { units, false, scan.nul };
            p += run;
            units += run / 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return { units, false, scan.nul };
            const char32_t c = char32_t(b & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))
                return { units, false, scan.nul };
            p += 3;
            ++units;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (end - p < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80)
                return { units, false, scan.nul };
            const char32_t c
                = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            if (c < 0x10000 || c > 0x10FFFF)
                return { units, false, scan.nul };
            p += 4;
            units += 2;
        } else {
            return { units, false, scan.nul };
        }
    }
    scan.units = units;
    return scan;
}

// Decodes UTF-8 that ScanUtf8 accepted, escapes as it counted them, and returns the end of what it
// wrote. It writes at most one unit per input byte and reads nothing past `end`, whatever the
// bytes are, so a file changed since the scan cannot make it overrun; the caller compares counts.
char16_t* DecodeUtf8(const uchar* p, const uchar* end, bool escapes, char16_t* out)
{
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            // ASCII up to the next backslash or non-ASCII byte.
            while (end - p >= 8) {
                quint64 w;
                std::memcpy(&w, p, 8);
                if ((w & kHighBits) != 0 || HasByte(w, '\\'))
                    break;
                for (int k = 0; k < 8; ++k)
                    out[k] = char16_t(p[k]);
                p += 8;
                out += 8;
            }
            while (p < end && *p < 0x80) {
                char16_t c = *p;
                if (escapes && c == u'\\' && end - p >= 2 && IsEscaped(p[1])) {
                    ++p;
                    c = *p == 'n' ? u'\n' : *p == 't' ? u'\t' : u'\\';
                }
                *out++ = c;
                ++p;
            }
        } else if (b < 0xE0) {
            while (end - p >= 2 && (p[0] & 0xE0) == 0xC0) {
                *out++ = char16_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
                p += 2;
            }
            if (p < end && (*p & 0xE0) == 0xC0)
                break; // cut short: only a changed file has that
            if (p < end && *p >= 0x80 && *p < 0xC0) {
                *out++ = u'\uFFFD'; // likewise
                ++p;
            }
        } else if (b < 0xF0) {
            if (end - p < 3)
                break;
            *out++ = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else {
            if (end - p < 4)
                break;
            const char32_t c
                = (char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F))
                - 0x10000;
            out[0] = char16_t(0xD800 + ((c >> 10) & 0x3FF));
            out[1] = char16_t(0xDC00 + (c & 0x3FF));
            out += 2;
            p += 4;
        }
    }
    return out;
}

// Large tables are filled once, front to back: backing them with huge pages, where the system
// offers them, spares most of the page faults.
void AdviseHugePages(void* data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(1) << 21;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    // An address inside the table's own allocation, rounded to a huge page.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE); // NOLINT(performance-no-int-to-ptr)
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// One output file in the build's fresh folder; messages name the file it will become.
class PendingFile {
public:
    PendingFile(const QString& path, const QString& shownPath)
        : shownPath_(shownPath)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0)
            Fail(QStringLiteral("cannot create"));
    }
    ~PendingFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    void Write(const char* bytes, qint64 size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd_, bytes, size_t(qMin<qint64>(size, qint64(1) << 30)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                Fail(QStringLiteral("cannot write"));
            bytes += n;
            size -= n;
        }
    }

    void Finish()
    {
        // The umask may have taken bits away; the dictionary is readable by all, as before.
        ::fchmod(fd_, 0644);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            Fail(QStringLiteral("cannot write"));
    }

private:
    [[noreturn]] void Fail(const QString& what) const
    {
        // A full disk, for one, is said in the system's own words.
        throw BuildError(QStringLiteral("%1: %2: %3").arg(shownPath_, what, SystemErrorText(errno)));
    }

    QString shownPath_;
    int fd_ = -1;
};

// UTF-16LE text on its way to a file, written a large piece at a time.
class UnitBuffer {
public:
    explicit UnitBuffer(PendingFile& file)
        : file_(file)
        , data_(kCapacity)
    {
    }

    // Room for `units` more code units; Commit says how far they were used.
    char16_t* Room(qsizetype units)
    {
        if (used_ + units > qsizetype(data_.size())) {
            Flush();
            if (units > qsizetype(data_.size()))
                data_.resize(size_t(units));
        }
        return data_.data() + used_;
    }
    void Commit(char16_t* end) { used_ = end - data_.data(); }

    void Flush()
    {
        if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
            qToLittleEndian<quint16>(data_.data(), used_, data_.data());
        file_.Write(reinterpret_cast<const char*>(data_.data()), qint64(used_) * 2);
        written_ += qint64(used_) * 2;
        used_ = 0;
    }
    qint64 Written() const { return written_; }

private:
    static constexpr qsizetype kCapacity = qsizetype(1) << 20;
    PendingFile& file_;
    std::vector<char16_t> data_;
    qsizetype used_ = 0;
    qint64 written_ = 0;
};

} // namespace

QString DictionaryBuilder::StoredHeadword(QStringView spelled)
{
    const auto& table = CapitalTable();
    QString out(spelled.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < spelled.size(); ++i)
        dst[i] = table[spelled[i].unicode()];
    return out;
}

int DictionaryBuilder::AddSource(const QString& path, Unit unit)
{
    sources_.push_back({ path, unit });
    return int(sources_.size()) - 1;
}

QString DictionaryBuilder::Where(int source, qint64 number) const
{
    const Source& s = sources_.at(size_t(source));
    if (s.unit == Unit::Line)
        return QStringLiteral("%1:%2").arg(s.path).arg(number);
    return QStringLiteral("%1: card %2").arg(s.path).arg(number);
}

void DictionaryBuilder::Add(QStringView headword, QStringView body, int source, qint64 number, QStringView separator)
{
    const QStringView spelled = TrimControl(headword);
    const qint64 start = text_.size();
    text_.append(spelled);
    text_.append(separator);
    text_.append(body);
    const QStringView article = QStringView(text_).sliced(start);
    Item item {};
    item.article = start;
    item.length = article.size();
    item.number = number;
    item.source = source;
    item.block = -1;
    try {
        AddItem(article.first(spelled.size()), article.contains(QChar(u'\0')), item);
    } catch (...) {
        text_.resize(start);
        throw;
    }
}

void DictionaryBuilder::Reserve(qint64 more)
{
    items_.reserve(items_.size() + size_t(more));
    AdviseHugePages(items_.data(), items_.capacity() * sizeof(Item));
}

int DictionaryBuilder::AdoptUtf8(std::unique_ptr<InputBytes> input)
{
    utf8_.push_back(std::move(input));
    return int(utf8_.size()) - 1;
}

void DictionaryBuilder::AddEscapedUtf8(int block, qsizetype headStart, qsizetype headBytes, qsizetype bodyStart,
    qsizetype bodyBytes, int source, qint64 number)
{
    const QByteArrayView bytes = AdoptedBytes(block);
    Q_ASSERT(headStart >= 0 && headBytes >= 0 && headStart + headBytes <= bytes.size());
    Q_ASSERT(bodyStart >= 0 && bodyBytes >= 0 && bodyStart + bodyBytes <= bytes.size());
    const auto* base = reinterpret_cast<const uchar*>(bytes.data());
    const auto notUtf8 = [&] { throw BuildError(QStringLiteral("%1: not valid UTF-8").arg(Where(source, number))); };
    const Utf8Scan head = ScanUtf8(base + headStart, base + headStart + headBytes, false);
    if (!head.valid)
        notUtf8();
    spelled_.resize(head.units);
    DecodeUtf8(base + headStart, base + headStart + headBytes, false, reinterpret_cast<char16_t*>(spelled_.data()));
    const Utf8Scan body = ScanUtf8(base + bodyStart, base + bodyStart + bodyBytes, true);
    if (!body.valid)
        notUtf8();
    Item item {};
    item.article = headStart;
    item.length = head.units + 1 + body.units;
    item.body = bodyStart;
    item.bodyBytes = bodyBytes;
    item.number = number;
    item.headBytes = qint32(headBytes);
    item.source = source;
    item.block = block;
    AddItem(spelled_, body.nul, item);
}

void DictionaryBuilder::AddItem(QStringView spelled, bool articleHasNul, Item item)
{
    const auto fail = [&](const QString& why) {
        throw BuildError(QStringLiteral("%1: %2").arg(Where(item.source, item.number), why));
    };
    if (spelled.isEmpty())
        fail(QStringLiteral("empty headword"));
    if (spelled.size() > kMaxHeadwordLength)
        fail(QStringLiteral("headword longer than %1 characters").arg(kMaxHeadwordLength));
    // The word list is read as text with a byte-order mark, and a mark at a line's start would
    // be taken for one and dropped.
    if (spelled.front() == QChar(0xFEFF))
        fail(QStringLiteral("headword \"%1\" begins with U+FEFF, a byte-order mark").arg(spelled.sliced(1)));
    const auto& table = CapitalTable();
    const qint64 head = heads_.size();
    heads_.resize(head + spelled.size());
    char16_t* stored = reinterpret_cast<char16_t*>(heads_.data()) + head;
    for (qsizetype i = 0; i < spelled.size(); ++i) {
        const char16_t c = spelled[i].unicode();
        if (c < 0x20 || c == 0x2030 || c == u'<') {
            heads_.resize(head);
            const QString shown = spelled.toString();
            if (c == u'\n' || c == u'\r')
                fail(QStringLiteral("headword \"%1\" contains a line break").arg(shown.simplified()));
            if (c == 0x2030)
                fail(QStringLiteral("headword \"%1\" contains U+2030, which separates the word list's fields")
                         .arg(shown));
            if (c == u'<')
                fail(
                    QStringLiteral("headword \"%1\" contains '<', which would start markup in its article").arg(shown));
            fail(QStringLiteral("headword \"%1\" contains the control character U+%2")
                     .arg(shown.simplified())
                     .arg(uint(c), 4, 16, QChar(u'0')));
        }
        stored[i] = table[c];
    }
    if (articleHasNul) {
        heads_.resize(head);
        fail(QStringLiteral("the article of \"%1\" contains U+0000, which would end it early").arg(spelled));
    }
    const OrderKey key = OrderKeyOf(QStringView(stored, spelled.size()));
    item.head = head;
    item.headLength = qint32(spelled.size());
    item.order = key.block;
    item.mark = key.mark;
    items_.push_back(item);
    if (addProgress_ && items_.size() % 65536 == 0)
        addProgress_(QStringLiteral("%1 entries read").arg(items_.size()));
}

void DictionaryBuilder::Progress(const BuildOptions& options, const QString& note) const
{
    if (options.progress)
        options.progress(note);
}

LetterIndex DictionaryBuilder::ComputeLetterIndex(const std::vector<QString>& headwords)
{
    LetterIndex index = LetterIndex::Empty();
    for (size_t i = 0; i < headwords.size(); ++i)
        index.Include(headwords[i], qint32(i));
    return index;
}

BuildSummary DictionaryBuilder::Write(const QString& directory, const BuildOptions& options)
{
    if (items_.size() > size_t(std::numeric_limits<qint32>::max()))
        throw BuildError(QStringLiteral("too many entries for 32-bit word-list indices"));
    OutputFolder folder(QDir(directory).filePath(QStringLiteral("brev")));

    Progress(options, QStringLiteral("ordering %1 entries").arg(items_.size()));
    // Sorting small records on a number that decides most comparisons; the entry's place in the
    // input breaks ties, which keeps equal headwords in input order. The entries themselves stay
    // where they are: the files are written in the order of these records.
    struct Sortable {
        quint64 prefix;
        quint64 next;
        quint32 index;
    };
    std::vector<Sortable> order;
    order.reserve(items_.size());
    AdviseHugePages(order.data(), order.capacity() * sizeof(Sortable));
    for (size_t i = 0; i < items_.size(); ++i) {
        const OrderKey key { items_[i].order, items_[i].mark };
        order.push_back({ OrderPrefixOf(Head(items_[i]), key, 0), OrderPrefixOf(Head(items_[i]), key, 1), quint32(i) });
    }
    std::sort(order.begin(), order.end(), [this](const Sortable& a, const Sortable& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        if (a.next != b.next)
            return a.next < b.next;
        const Item& x = items_[a.index];
        const Item& y = items_[b.index];
        const int c = OrderCompare(Head(x), { x.order, x.mark }, Head(y), { y.order, y.mark });
        return c != 0 ? c < 0 : a.index < b.index;
    });

    const auto pending = [&](const QString& name) {
        return std::make_unique<PendingFile>(folder.FreshPath(name), folder.TargetPath(name));
    };
    const std::unique_ptr<PendingFile> articleFile = pending(QStringLiteral("brev") + ArticleFileExtension);
    const std::unique_ptr<PendingFile> wordListFile = pending(QStringLiteral("brev") + WordListExtension);
    std::unique_ptr<PendingFile> indexFile;
    if (options.writeLetterIndex)
        indexFile = pending(QStringLiteral("brev") + LetterIndexExtension);

    BuildSummary summary;
    summary.entries = qint64(items_.size());
    UnitBuffer articles(*articleFile);
    UnitBuffer lines(*wordListFile);
    // The article file's header and the word list's byte-order mark.
    static_assert(ArticleFileHeaderBytes == 2);
    for (UnitBuffer* buffer : { &articles, &lines }) {
        char16_t* mark = buffer->Room(1);
        *mark = ByteOrderMark;
        buffer->Commit(mark + 1);
    }
    qint64 position = ArticleFileHeaderBytes;
    LetterIndex index = LetterIndex::Empty();
    // The entries are read in an order that has nothing to do with where they lie: ask for what
    // the next ones need while this one is written.
    constexpr size_t kAhead = 8;
    const auto prefetchItem = [&](size_t i) {
        if (i < order.size())
            __builtin_prefetch(&items_[order[i].index]);
    };
    const auto prefetchText = [&](size_t i) {
        if (i >= order.size())
            return;
        const Item& item = items_[order[i].index];
        __builtin_prefetch(heads_.utf16() + item.head);
        const char* from;
        const char* to;
        if (item.block < 0) {
            from = reinterpret_cast<const char*>(text_.utf16() + item.article);
            to = from + item.length * 2;
        } else {
            const char* bytes = AdoptedBytes(item.block).data();
            from = bytes + item.article;
            to = bytes + item.body + item.bodyBytes;
        }
        for (int line = 0; line < 6 && from < to; ++line, from += 64)
            __builtin_prefetch(from);
    };
    for (size_t i = 0; i < 2 * kAhead; ++i)
        prefetchItem(i);
    for (size_t i = 0; i < kAhead; ++i)
        prefetchText(i);
    for (size_t i = 0; i < order.size(); ++i) {
        prefetchItem(i + 2 * kAhead);
        prefetchText(i + kAhead);
        const Item& item = items_[order[i].index];
        const qint64 end = position + item.length * 2;
        if (end > options.maxEndOffset)
            throw BuildError(QStringLiteral("%1: the article file would pass %2 bytes, the most that 32-bit end "
                                            "offsets can address")
                                 .arg(Where(item.source, item.number))
                                 .arg(options.maxEndOffset));
        if (item.block < 0) {
            char16_t* out = articles.Room(item.length + 1);
            std::memcpy(out, text_.utf16() + item.article, size_t(item.length) * 2);
            out[item.length] = 0;
            articles.Commit(out + item.length + 1);
        } else {
            // Room for a unit per byte, the most the bytes can decode to.
            const auto* bytes = reinterpret_cast<const uchar*>(AdoptedBytes(item.block).data());
            char16_t* const start = articles.Room(qsizetype(item.headBytes) + 1 + item.bodyBytes + 1);
            char16_t* out = DecodeUtf8(bytes + item.article, bytes + item.article + item.headBytes, false, start);
            *out++ = u' ';
            out = DecodeUtf8(bytes + item.body, bytes + item.body + item.bodyBytes, true, out);
            if (out - start != item.length) {
                utf8_[size_t(item.block)]->CheckIntact();
                throw BuildError(QStringLiteral("%1: the file changed while the dictionary was built")
                                     .arg(utf8_[size_t(item.block)]->Path()));
            }
            *out++ = 0;
            articles.Commit(out);
        }
        position = ArticleStart(end);

        // HEADWORD U+2030 END CR LF
        const QStringView head = Head(item);
        char16_t* out = lines.Room(head.size() + 24);
        std::memcpy(out, head.utf16(), size_t(head.size()) * 2);
        out += head.size();
        *out++ = WordListSeparator.unicode();
        qsizetype digits = 0;
        char16_t reversed[24];
        qint64 v = end;
        do {
            reversed[digits++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (digits > 0)
            *out++ = reversed[--digits];
        for (char c : WordListLineEnd)
            *out++ = char16_t(c);
        lines.Commit(out);
        index.Include(head, qint32(i));

        if ((i + 1) % 262144 == 0)
            Progress(options, QStringLiteral("%1 of %2 entries written").arg(i + 1).arg(items_.size()));
    }
    articles.Flush();
    lines.Flush();
    summary.articleFileBytes = articles.Written();
    summary.wordListBytes = lines.Written();
    articleFile->Finish();
    wordListFile->Finish();
    if (indexFile) {
        const QByteArray bytes = index.ToBytes();
        indexFile->Write(bytes.constData(), bytes.size());
        indexFile->Finish();
    }

    for (const auto& input : utf8_)
        input->CheckIntact();
    // Every file is complete: the fresh folder takes the earlier one's place in one step.
    folder.Commit(options.note, options.exchangeFolders);
    return summary;
}

} // namespace brev
