#include "DictionaryBuilder.h"

#include "BuildError.h"
#include "HeadwordOrder.h"
#include "Utf8.h"

#include "dictionary/Search.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QtEndian>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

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

// Large tables are filled once, front to back: backing them with huge pages, where the system
// offers them, spares most of the page faults.
void AdviseHugePages(void* data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(1) << 21;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// One output file under a temporary name beside its final one.
class PendingFile {
public:
    PendingFile(const QString& finalPath)
        : finalPath_(finalPath)
        , file_(finalPath + QStringLiteral(".XXXXXX"))
    {
        if (!file_.open())
            throw BuildError(QStringLiteral("%1: cannot create: %2").arg(finalPath_, file_.errorString()));
    }

    void Write(const char* bytes, qint64 size)
    {
        if (file_.write(bytes, size) != size)
            throw BuildError(QStringLiteral("%1: cannot write: %2").arg(finalPath_, file_.errorString()));
    }

    void Finish()
    {
        if (!file_.flush())
            throw BuildError(QStringLiteral("%1: cannot write: %2").arg(finalPath_, file_.errorString()));
        file_.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        file_.close();
    }

    void MoveIntoPlace()
    {
        if (std::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(finalPath_).constData())
            != 0)
            throw BuildError(QStringLiteral("%1: cannot rename into place: %2")
                                 .arg(finalPath_, QString::fromLocal8Bit(std::strerror(errno))));
        file_.setAutoRemove(false);
    }

private:
    QString finalPath_;
    QTemporaryFile file_;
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

LetterRange& SlotRange(LetterIndex& index, int slot)
{
    if (slot == OtherSlot)
        return index.OtherRange;
    if (slot <= 26)
        return index.LatinRanges[slot - 1];
    return index.CyrillicRanges[slot - 27];
}

struct IndexAccumulator {
    LetterIndex index;
    IndexAccumulator()
    {
        for (int s = 0; s < SlotCount; ++s)
            SlotRange(index, s) = { -1, -1 };
    }
    void Add(QStringView stored, qint32 i)
    {
        const HeadwordSlots where = SlotsOf(stored);
        for (int s : { where.first, where.rest }) {
            LetterRange& r = SlotRange(index, s);
            if (r.First == -1)
                r.First = i;
            r.Last = i;
        }
    }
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
}

bool DictionaryBuilder::Add(QStringView headword, QStringView body, int source, qint64 number, QStringView separator)
{
    const QStringView spelled = TrimControl(headword);
    // Checked as UTF-16, kept as UTF-8: most articles are mostly ASCII markup, which takes half
    // the memory so (a build holds every article until it writes them).
    scratch_.resize(0);
    scratch_.append(spelled);
    scratch_.append(separator);
    scratch_.append(body);
    const QStringView article(scratch_);
    Item item {};
    item.length = article.size();
    item.number = number;
    item.source = source;
    if (!AddItem(article.first(spelled.size()), article.contains(QChar(u'\0')), item))
        return false;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype most = encoder.requiredSpace(article.size());
    if (owned_.empty() || owned_.back().capacity() - owned_.back().size() < most) {
        owned_.emplace_back();
        owned_.back().reserve(qMax(kOwnedChunk, most));
    }
    QByteArray& chunk = owned_.back();
    const qsizetype start = chunk.size();
    chunk.resize(start + most);
    char* end = encoder.appendToBuffer(chunk.data() + start, article);
    chunk.resize(end - chunk.data());
    Item& added = items_.back();
    added.block = -2 - qint32(owned_.size() - 1);
    added.article = start;
    added.bodyBytes = chunk.size() - start;
    return true;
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
    item.headBytes = qint32(headBytes);
    item.source = source;
    item.block = block;
    return AddItem(spelled_, body.nul, item);
}

bool DictionaryBuilder::AddItem(QStringView spelled, bool articleHasNul, Item item)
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
    if (spelled.size() > 1000000)
        return fail(QStringLiteral("headword longer than a million characters"));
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
    const OrderKey key = OrderKeyOf(QStringView(stored, spelled.size()));
    item.head = head;
    item.headLength = qint32(spelled.size());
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
    IndexAccumulator acc;
    for (size_t i = 0; i < headwords.size(); ++i)
        acc.Add(headwords[i], qint32(i));
    return acc.index;
}

QByteArray DictionaryBuilder::LetterIndexBytes(const LetterIndex& index)
{
    QByteArray bytes(LetterIndexFileSize, '\0');
    char* p = bytes.data();
    for (int s = 0; s < SlotCount; ++s) {
        const LetterRange& r = SlotRange(const_cast<LetterIndex&>(index), s);
        qToLittleEndian<qint32>(r.First, p + 8 * s);
        qToLittleEndian<qint32>(r.Last, p + 8 * s + 4);
    }
    return bytes;
}

BuildSummary DictionaryBuilder::Write(const QString& directory, const BuildOptions& options)
{
    for (const Source& s : sources_) {
        if (s.added == 0 && s.skipped > 0)
            throw BuildError(QStringLiteral("%1: every entry was refused (%2 skipped)").arg(s.path).arg(s.skipped));
    }
    if (items_.size() > size_t(std::numeric_limits<qint32>::max()))
        throw BuildError(QStringLiteral("too many entries for 32-bit word-list indices"));
    const QString folder = QDir(directory).filePath(QStringLiteral("brev"));
    if (!QDir().mkpath(folder))
        throw BuildError(QStringLiteral("%1: cannot create the folder").arg(folder));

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

    const QString base = folder + QStringLiteral("/brev");
    PendingFile articleFile(base + QStringLiteral(".uvs"));
    PendingFile wordListFile(base + QStringLiteral(".ogl"));
    std::unique_ptr<PendingFile> indexFile;
    if (options.writeLetterIndex)
        indexFile = std::make_unique<PendingFile>(base + QStringLiteral(".dvc"));

    BuildSummary summary;
    summary.entries = qint64(items_.size());
    summary.skipped = skipped_;
    summary.notes = notes_;
    UnitBuffer articles(articleFile);
    UnitBuffer lines(wordListFile);
    for (UnitBuffer* buffer : { &articles, &lines }) {
        char16_t* mark = buffer->Room(1);
        *mark = 0xFEFF;
        buffer->Commit(mark + 1);
    }
    qint64 position = 2;
    IndexAccumulator index;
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
            from = OwnedBytes(item.block).data() + item.article;
            to = from + item.bodyBytes;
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
            const auto* bytes = reinterpret_cast<const uchar*>(OwnedBytes(item.block).data()) + item.article;
            char16_t* const start = articles.Room(item.bodyBytes + 1);
            char16_t* out = Utf8::DecodeScanned(bytes, bytes + item.bodyBytes, false, start);
            if (out - start != item.length)
                throw BuildError(
                    QStringLiteral("%1: the article changed length in UTF-8").arg(Where(item.source, item.number)));
            *out++ = 0;
            articles.Commit(out);
        } else {
            // Room for a unit per byte of the headword and two per byte of the body (\n is <br>),
            // the most the bytes can decode to.
            const auto* bytes = reinterpret_cast<const uchar*>(AdoptedBytes(item.block).data());
            char16_t* const start = articles.Room(qsizetype(item.headBytes) + 1 + 2 * item.bodyBytes + 1);
            char16_t* out
                = Utf8::DecodeScanned(bytes + item.article, bytes + item.article + item.headBytes, false, start);
            *out++ = u' ';
            out = Utf8::DecodeScanned(bytes + item.body, bytes + item.body + item.bodyBytes, true, out);
            if (out - start != item.length)
                throw BuildError(QStringLiteral("%1: the file changed while the dictionary was built")
                                     .arg(utf8_[size_t(item.block)]->Path()));
            *out++ = 0;
            articles.Commit(out);
        }
        position = end + 2;

        // HEADWORD U+2030 END CR LF
        const QStringView head = Head(item);
        char16_t* out = lines.Room(head.size() + 24);
        std::memcpy(out, head.utf16(), size_t(head.size()) * 2);
        out += head.size();
        *out++ = 0x2030;
        qsizetype digits = 0;
        char16_t reversed[24];
        qint64 v = end;
        do {
            reversed[digits++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (digits > 0)
            *out++ = reversed[--digits];
        *out++ = u'\r';
        *out++ = u'\n';
        lines.Commit(out);
        index.Add(head, qint32(i));

        if ((i + 1) % 262144 == 0)
            Progress(options, QStringLiteral("%1 of %2 entries written").arg(i + 1).arg(items_.size()));
    }
    articles.Flush();
    lines.Flush();
    summary.articleFileBytes = articles.Written();
    summary.wordListBytes = lines.Written();
    articleFile.Finish();
    wordListFile.Finish();
    if (indexFile) {
        const QByteArray bytes = LetterIndexBytes(index.index);
        indexFile->Write(bytes.constData(), bytes.size());
        indexFile->Finish();
    }

    // Every file is complete: put them in place.
    articleFile.MoveIntoPlace();
    wordListFile.MoveIntoPlace();
    const QString oldIndex = base + QStringLiteral(".dvc");
    if (indexFile)
        indexFile->MoveIntoPlace();
    else if (QFile::exists(oldIndex) && !QFile::remove(oldIndex))
        throw BuildError(QStringLiteral("%1: cannot remove the letter index of an earlier build").arg(oldIndex));
    return summary;
}

} // namespace brev
