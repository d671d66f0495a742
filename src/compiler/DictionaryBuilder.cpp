#include "DictionaryBuilder.h"

#include "BuildError.h"
#include "HeadwordOrder.h"
#include "HtmlText.h"
#include "OutputFolder.h"
#include "Utf8.h"

#include "dictionary/Exceptions.h"
#include "dictionary/FileLayout.h"
#include "dictionary/Search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryFile>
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

// MarkupDepth where it could pass kMaxMarkupDepth: a start tag takes at least three units ("<b>"),
// so a shorter text cannot, and most articles are spared the pass.
template <typename Text> int DepthPastLimit(Text text)
{
    return text.size() > 3 * kMaxMarkupDepth ? MarkupDepth(text) : 0;
}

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
        // On disk before the folder takes the dictionary's place, so that a power cut after the
        // switch cannot leave the dictionary's name on files that were never written.
        if (::fsync(fd_) != 0)
            Fail(QStringLiteral("cannot write"));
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
    // The buffer is left uninitialised: a small dictionary touches only the start of it, and a
    // large one writes every unit before it is read.
    explicit UnitBuffer(PendingFile& file)
        : file_(file)
        , data_(std::make_unique_for_overwrite<char16_t[]>(size_t(kCapacity)))
    {
    }

    // Room for `units` more code units; Commit says how far they were used.
    char16_t* Room(qsizetype units)
    {
        if (used_ + units > capacity_) {
            Flush();
            if (units > capacity_) {
                capacity_ = units;
                data_ = std::make_unique_for_overwrite<char16_t[]>(size_t(capacity_));
            }
        }
        return data_.get() + used_;
    }
    void Commit(const char16_t* end) { used_ = end - data_.get(); }

    void Flush()
    {
        if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
            qToLittleEndian<quint16>(data_.get(), used_, data_.get());
        file_.Write(reinterpret_cast<const char*>(data_.get()), qint64(used_) * 2);
        written_ += qint64(used_) * 2;
        used_ = 0;
    }
    qint64 Written() const { return written_; }

private:
    static constexpr qsizetype kCapacity = qsizetype(1) << 20;
    PendingFile& file_;
    std::unique_ptr<char16_t[]> data_;
    qsizetype capacity_ = kCapacity;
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

void DictionaryBuilder::SetOptions(const BuildOptions& options)
{
    strict_ = options.strict;
    warning_ = options.warning;
    note_ = options.note;
    maxEndOffset_ = options.maxEndOffset;
    maxInflated_ = options.maxInflated;
}

void DictionaryBuilder::Warn(const QString& message)
{
    if (strict_)
        throw BuildError(message);
    if (note_)
        note_(message);
}

bool DictionaryBuilder::Add(QStringView headword, QStringView body, int source, qint64 number, QStringView separator)
{
    const QStringView spelled = TrimControl(headword);
    // Checked as UTF-16, kept as UTF-8: most articles are mostly ASCII markup, which takes half
    // the memory so (a build holds every article until it writes them).
    // The parts are taken as they are, never joined into one more copy: a card may be tens of
    // megabytes.
    lastBody_.reset();
    const qsizetype units = spelled.size() + separator.size() + body.size();
    Item item {};
    item.length = units;
    item.number = number;
    item.source = source;
    const QChar nul(u'\0');
    if (!AddItem(spelled, spelled.contains(nul) || separator.contains(nul) || body.contains(nul), DepthPastLimit(body),
            item))
        return false;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype most = encoder.requiredSpace(units);
    QByteArray& chunk = OwnedRoom(most);
    const qsizetype start = chunk.size();
    chunk.resize(start + most);
    char* const bodyStart = encoder.appendToBuffer(encoder.appendToBuffer(chunk.data() + start, spelled), separator);
    char* end = encoder.appendToBuffer(bodyStart, body);
    chunk.resize(end - chunk.data());
    Item& added = items_.back();
    added.block = -2 - qint32(owned_.size() - 1);
    added.article = start;
    added.bodyBytes = chunk.size() - start;
    lastBody_ = BodyRef { added.block, bodyStart - chunk.data(), end - bodyStart, body.size() };
    return true;
}

QByteArray& DictionaryBuilder::OwnedRoom(qsizetype bytes)
{
    if (owned_.empty() || owned_.back().capacity() - owned_.back().size() < bytes) {
        // Each chunk twice the one before, up to kOwnedChunk: a small dictionary reserves little.
        const qsizetype size = owned_.empty() ? kFirstOwnedChunk : qMin(owned_.back().capacity() * 2, kOwnedChunk);
        owned_.emplace_back();
        owned_.back().reserve(qMax(size, bytes));
    }
    return owned_.back();
}

bool DictionaryBuilder::AddWithBody(
    const BodyRef& body, QStringView headword, int source, qint64 number, QStringView separator)
{
    const QStringView spelled = TrimControl(headword);
    Item item {};
    item.length = spelled.size() + separator.size() + body.units;
    item.number = number;
    item.source = source;
    item.block = body.block;
    item.article = body.start;
    item.bodyBytes = body.bytes;
    const QChar nul(u'\0');
    const bool hasNul = spelled.contains(nul) || separator.contains(nul) || body.nul;
    // The separator is whole markup of its own, so the article is as deep as the deeper of the two.
    const int depth = qMax(DepthPastLimit(separator), body.depth);
    if (spelled.size() + separator.size() > 0xFFFF) {
        // Too long for a shared body's headword: the article is copied whole, as Add keeps it.
        if (!AddItem(spelled, hasNul, depth, item))
            return false;
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        QByteArray& chunk = OwnedRoom(encoder.requiredSpace(spelled.size() + separator.size()) + body.bytes);
        const qsizetype start = chunk.size();
        chunk.resize(start + encoder.requiredSpace(spelled.size() + separator.size()) + body.bytes);
        char* end = encoder.appendToBuffer(encoder.appendToBuffer(chunk.data() + start, spelled), separator);
        std::memcpy(end, OwnedBytes(body.block).data() + body.start, size_t(body.bytes));
        chunk.resize(end + body.bytes - chunk.data());
        Item& added = items_.back();
        added.block = -2 - qint32(owned_.size() - 1);
        added.article = start;
        added.bodyBytes = chunk.size() - start;
        return true;
    }
    item.body = sharedHeads_.size();
    item.headBytes = quint16(spelled.size() + separator.size());
    item.sharesBody = true;
    if (!AddItem(spelled, hasNul, depth, item))
        return false;
    // Held as UTF-16, but written as Add would have: an owned article goes through UTF-8, where a
    // lone surrogate does not survive.
    const auto surrogate = [](QStringView text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
    };
    for (const QStringView part : { spelled, separator }) {
        if (surrogate(part)) {
            QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
            const QByteArray bytes = encoder.encode(part);
            sharedHeads_.append(QString::fromUtf8(bytes));
        } else {
            sharedHeads_.append(part);
        }
    }
    return true;
}

DictionaryBuilder::BodyRef DictionaryBuilder::KeepBody(QByteArray& utf8, qint64 units)
{
    BodyRef body;
    body.bytes = utf8.size();
    body.units = units;
    body.nul = std::memchr(utf8.constData(), 0, size_t(utf8.size())) != nullptr;
    body.depth = DepthPastLimit(QByteArrayView(utf8));
    if (utf8.size() >= kBodyTakenWhole) {
        // A card as long as a dictionary is held once: the bytes become a block of their own.
        owned_.push_back(std::move(utf8));
        utf8 = QByteArray();
        body.block = -2 - qint32(owned_.size() - 1);
        return body;
    }
    QByteArray& chunk = OwnedRoom(utf8.size());
    body.block = -2 - qint32(owned_.size() - 1);
    body.start = chunk.size();
    chunk.append(utf8);
    utf8.resize(0);
    return body;
}

DictionaryBuilder::BodyRef DictionaryBuilder::PartOf(
    const BodyRef& body, qint64 start, qint64 bytes, qint64 units) const
{
    Q_ASSERT(start >= 0 && bytes >= 0 && start + bytes <= body.bytes);
    const QByteArrayView part = OwnedBytes(body.block).sliced(body.start + start, bytes);
    BodyRef out = body;
    out.start = body.start + start;
    out.bytes = bytes;
    out.units = units;
    out.nul = std::memchr(part.data(), 0, size_t(part.size())) != nullptr;
    out.depth = DepthPastLimit(part);
    return out;
}

void DictionaryBuilder::Reserve(qint64 more)
{
    items_.reserve(items_.size() + size_t(more));
    AdviseHugePages(items_.data(), items_.capacity() * sizeof(Item));
    // Room for headwords of kTypicalHeadword units on average; longer ones make heads_ grow as
    // usual, and room that shorter ones leave is never touched, so it costs no memory.
    heads_.reserve(heads_.size() + more * kTypicalHeadword);
    AdviseHugePages(heads_.data(), size_t(heads_.capacity()) * sizeof(char16_t));
}

int DictionaryBuilder::AdoptUtf8(std::unique_ptr<InputBytes> input)
{
    const QString path = input->Path();
    utf8_.push_back({ std::move(input), QByteArray(), path });
    return int(utf8_.size()) - 1;
}

std::pair<int, qsizetype> DictionaryBuilder::KeepUtf8(QByteArrayView bytes, const QString& path)
{
    // Blocks of a fixed size that are never reallocated: no peak of two copies while one grows.
    if (keeping_ < 0 || utf8_[size_t(keeping_)].path != path
        || utf8_[size_t(keeping_)].copies.capacity() - utf8_[size_t(keeping_)].copies.size() < bytes.size()) {
        utf8_.push_back({ nullptr, QByteArray(), path });
        utf8_.back().copies.reserve(qMax(kOwnedChunk, bytes.size()));
        keeping_ = int(utf8_.size()) - 1;
    }
    QByteArray& copies = utf8_[size_t(keeping_)].copies;
    const qsizetype at = copies.size();
    copies.append(bytes);
    return { keeping_, at };
}

void DictionaryBuilder::CheckAdoptedIntact(int block) const
{
    if (const Utf8Block& b = utf8_.at(size_t(block)); b.input)
        b.input->CheckIntact();
}

bool DictionaryBuilder::AddEscapedUtf8(int block, qsizetype headStart, qsizetype headBytes, qsizetype bodyStart,
    qsizetype bodyBytes, int source, qint64 number)
{
    const QByteArrayView bytes = AdoptedBytes(block);
    Q_ASSERT(headStart >= 0 && headBytes >= 0 && headStart + headBytes <= bytes.size());
    Q_ASSERT(bodyStart >= 0 && bodyBytes >= 0 && bodyStart + bodyBytes <= bytes.size());
    const auto* base = reinterpret_cast<const uchar*>(bytes.data());
    const auto notUtf8 = [&] { throw BuildError(QStringLiteral("%1: not valid UTF-8").arg(Where(source, number))); };
    const Utf8::Measure head = Utf8::Scan(base + headStart, base + headStart + headBytes, false);
    if (!head.valid)
        notUtf8();
    spelled_.resize(head.units);
    Utf8::DecodeScanned(
        base + headStart, base + headStart + headBytes, false, reinterpret_cast<char16_t*>(spelled_.data()));
    const Utf8::Measure body = Utf8::Scan(base + bodyStart, base + bodyStart + bodyBytes, true);
    if (!body.valid)
        notUtf8();
    Item item {};
    item.article = headStart;
    item.length = head.units + 1 + body.units;
    item.body = bodyStart;
    item.bodyBytes = bodyBytes;
    item.number = number;
    item.headBytes = quint16(headBytes); // a headword short enough to be kept has at most 3 bytes a unit
    item.source = source;
    item.block = block;
    return AddItem(spelled_, body.nul, DepthPastLimit(bytes.sliced(bodyStart, bodyBytes)), item);
}

bool DictionaryBuilder::AddItem(QStringView spelled, bool articleHasNul, int markupDepth, Item item)
{
    Source& source = sources_.at(size_t(item.source));
    const auto fail = [&](const QString& why) {
        const QString message = QStringLiteral("%1: %2").arg(Where(item.source, item.number), why);
        if (strict_)
            throw BuildError(message);
        ++skipped_;
        ++source.skipped;
        if (warning_)
            warning_(message);
        return false;
    };
    if (spelled.isEmpty())
        return fail(QStringLiteral("empty headword"));
    if (spelled.size() > kMaxHeadwordLength)
        return fail(QStringLiteral("headword longer than %1 characters").arg(kMaxHeadwordLength));
    // The word list is read as text with a byte-order mark, and a mark at a line's start would
    // be taken for one and dropped.
    if (spelled.front() == QChar(0xFEFF))
        return fail(QStringLiteral("headword \"%1\" begins with U+FEFF, a byte-order mark").arg(spelled.sliced(1)));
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
                return fail(QStringLiteral("headword \"%1\" contains a line break").arg(shown.simplified()));
            if (c == 0x2030)
                return fail(QStringLiteral("headword \"%1\" contains U+2030, which separates the word list's fields")
                                .arg(shown));
            if (c == u'<')
                return fail(
                    QStringLiteral("headword \"%1\" contains '<', which would start markup in its article").arg(shown));
            return fail(QStringLiteral("headword \"%1\" contains the control character U+%2")
                            .arg(shown.simplified())
                            .arg(uint(c), 4, 16, QChar(u'0')));
        }
        stored[i] = table[c];
    }
    if (articleHasNul) {
        heads_.resize(head);
        return fail(QStringLiteral("the article of \"%1\" contains U+0000, which would end it early").arg(spelled));
    }
    // Kept, as a page the viewer may give up on, unless strict.
    QString absurd;
    if (item.length * 2 > kMaxShownArticleBytes)
        absurd = QStringLiteral("%1: the article of \"%2\" is %3 MiB, more than %4 MiB")
                     .arg(Where(item.source, item.number), spelled)
                     .arg(double(item.length * 2) / (1 << 20), 0, 'f', 1)
                     .arg(kMaxShownArticleBytes >> 20);
    else if (markupDepth > kMaxMarkupDepth)
        absurd = QStringLiteral("%1: the article of \"%2\" nests its markup %3 levels deep, more than %4")
                     .arg(Where(item.source, item.number), spelled)
                     .arg(markupDepth)
                     .arg(kMaxMarkupDepth);
    if (!absurd.isEmpty()) {
        if (strict_) {
            heads_.resize(head);
            throw BuildError(absurd);
        }
        if (note_)
            note_(absurd + QStringLiteral("; kept, though the viewer may not show it"));
    }
    // The article file's size does not depend on the order, so an input too large for 32-bit end
    // offsets is refused at the entry that passes them, in the input's own numbering, without
    // reading the rest.
    articleFileEnd_ += item.length * 2 + TerminatorBytes;
    if (articleFileEnd_ > maxEndOffset_) {
        heads_.resize(head);
        throw BuildError(QStringLiteral("%1: the article file would pass %2 bytes, the most that 32-bit end offsets "
                                        "can address")
                             .arg(Where(item.source, item.number))
                             .arg(maxEndOffset_));
    }
    const OrderKey key = OrderKeyOf(QStringView(stored, spelled.size()));
    item.head = head;
    item.headLength = quint16(spelled.size());
    item.order = key.block;
    item.mark = key.mark;
    items_.push_back(item);
    ++source.added;
    if (addProgress_ && items_.size() % 65536 == 0)
        addProgress_(QStringLiteral("%1 entries read").arg(items_.size()));
    return true;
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
    for (const Source& s : sources_) {
        if (s.added == 0 && s.skipped > 0)
            throw BuildError(QStringLiteral("%1: every entry was refused (%2 skipped)").arg(s.path).arg(s.skipped));
    }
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
        if (c != 0)
            return c < 0;
        // An importer may add in another order than its input's (dictd reads in data order).
        if (x.source != y.source)
            return x.source < y.source;
        return x.number != y.number ? x.number < y.number : a.index < b.index;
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
    summary.skipped = skipped_;
    summary.notes = notes_;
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
    // The entries are written in an order that has nothing to do with where their records and
    // text lie, so nearly every read of them misses the caches and the TLB, and a prefetch can wait
    // for its address like a load does. So the records and text of a batch of entries are fetched
    // first, in short loops where the processor waits for many misses at once; the entries are
    // then written from the cache.
    constexpr size_t kBatch = 64;
    constexpr qsizetype kFetchedText = qsizetype { 4 } * 64; // the rest of a longer text is read in sequence
    std::array<Item, kBatch> batch;
    const auto& capitals = CapitalTable();
    for (size_t first = 0; first < order.size(); first += kBatch) {
        const size_t count = std::min(kBatch, order.size() - first);
        for (size_t k = 0; k < count; ++k)
            batch[k] = items_[order[first + k].index];
        for (size_t k = 0; k < count; ++k) {
            const Item& item = batch[k];
            if (item.block < 0)
                __builtin_prefetch(heads_.constData() + item.head); // see the word list's line below
            const char* text = item.block < 0 ? OwnedBytes(item.block).data() + item.article
                                              : AdoptedBytes(item.block).data() + item.article;
            const qsizetype bytes = item.block < 0 ? item.bodyBytes : item.body + item.bodyBytes - item.article;
            for (qsizetype at = 0; at < bytes && at < kFetchedText; at += 64)
                __builtin_prefetch(text + at);
        }
        for (size_t k = 0; k < count; ++k) {
            const size_t i = first + k;
            const Item& item = batch[k];
            const qint64 end = position + item.length * 2;
            if (end > options.maxEndOffset)
                throw BuildError(QStringLiteral("%1: the article file would pass %2 bytes, the most that 32-bit end "
                                                "offsets can address")
                                     .arg(Where(item.source, item.number))
                                     .arg(options.maxEndOffset));
            const char16_t* articleStart;
            if (item.block < 0) {
                // A long article is decoded a piece at a time, each ending between two
                // characters, so that it is never held whole as UTF-16 (a unit per byte at most).
                constexpr qsizetype kPiece = qsizetype(1) << 16;
                const auto* bytes = reinterpret_cast<const uchar*>(OwnedBytes(item.block).data()) + item.article;
                const uchar* const bytesEnd = bytes + item.bodyBytes;
                char16_t* start = articles.Room(qsizetype(item.headBytes) + qMin(item.bodyBytes, kPiece) + 1);
                articleStart = start;
                char16_t* out = start;
                if (item.sharesBody) {
                    std::memcpy(out, sharedHeads_.constData() + item.body, size_t(item.headBytes) * sizeof(char16_t));
                    out += item.headBytes;
                }
                qint64 units = 0;
                for (;;) {
                    const uchar* to = bytesEnd;
                    if (bytesEnd - bytes > kPiece) {
                        to = bytes + kPiece;
                        while (to != bytes && (*to & 0xC0) == 0x80)
                            --to;
                        if (to == bytes)
                            to = bytes + kPiece;
                    }
                    out = Utf8::DecodeScanned(bytes, to, false, out);
                    bytes = to;
                    if (bytes == bytesEnd)
                        break;
                    units += out - start;
                    articles.Commit(out);
                    start = out = articles.Room(qMin<qsizetype>(bytesEnd - bytes, kPiece) + 1);
                }
                units += out - start;
                if (units != item.length)
                    throw BuildError(
                        QStringLiteral("%1: the article changed length in UTF-8").arg(Where(item.source, item.number)));
                *out++ = 0;
                articles.Commit(out);
            } else {
                // Room for a unit per byte of the headword and two per byte of the body (\n is
                // <br>), the most the bytes can decode to.
                const auto* bytes = reinterpret_cast<const uchar*>(AdoptedBytes(item.block).data());
                char16_t* const start = articles.Room(qsizetype(item.headBytes) + 1 + 2 * item.bodyBytes + 1);
                articleStart = start;
                char16_t* out
                    = Utf8::DecodeScanned(bytes + item.article, bytes + item.article + item.headBytes, false, start);
                *out++ = u' ';
                out = Utf8::DecodeScanned(bytes + item.body, bytes + item.body + item.bodyBytes, true, out);
                if (out - start != item.length) {
                    CheckAdoptedIntact(item.block);
                    throw BuildError(QStringLiteral("%1: the file changed while the dictionary was built")
                                         .arg(utf8_[size_t(item.block)].path));
                }
                *out++ = 0;
                articles.Commit(out);
            }
            position = ArticleStart(end);

            // HEADWORD U+2030 END CR LF
            char16_t* out = lines.Room(item.headLength + 24);
            const QStringView head(out, item.headLength);
            if (item.block < 0) {
                // An owned article went through UTF-8, which puts U+FFFD for a lone surrogate: its
                // headword is copied as it was stored.
                std::memcpy(out, Head(item).utf16(), size_t(item.headLength) * sizeof(char16_t));
            } else {
                // The article begins with the spelled headword, just decoded from the bytes the
                // stored one was made from: storing it again spares a read from heads_, which lies
                // elsewhere and would miss the cache.
                for (qsizetype k = 0; k < head.size(); ++k)
                    out[k] = capitals[articleStart[k]];
            }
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

    for (const Utf8Block& block : utf8_)
        if (block.input)
            block.input->CheckIntact();
    // The entries are written: what held them goes before the full-text index is made, so the
    // two never count in memory together.
    std::vector<Item>().swap(items_);
    std::vector<QByteArray>().swap(owned_);
    std::vector<Utf8Block>().swap(utf8_);
    heads_ = QString();
    sharedHeads_ = QString();
    lastBody_.reset();
    if (options.beforeSwitch)
        options.beforeSwitch(QFileInfo(folder.FreshPath(QStringLiteral("brev") + WordListExtension)).path());
    // Every file is complete: the fresh folder takes the earlier one's place in one step.
    folder.Commit(options.note, options.exchangeFolders);
    return summary;
}

} // namespace brev
