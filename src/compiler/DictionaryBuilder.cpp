#include "DictionaryBuilder.h"

#include "BuildError.h"
#include "HeadwordOrder.h"

#include "dictionary/Search.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtEndian>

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
        std::array<char16_t, 65536> t{};
        for (int c = 0; c < 65536; ++c)
            t[c] = upper[c].unicode();
        return t;
    }();
    return table;
}

void AppendUtf16Le(QByteArray& out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size() * 2);
    char* dst = out.data() + at;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(dst, text.utf16(), size_t(text.size()) * 2);
    } else {
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian<quint16>(text[i].unicode(), dst + 2 * i);
    }
}

// One output file under a temporary name beside its final one.
class PendingFile {
public:
    PendingFile(const QString& finalPath) : finalPath_(finalPath), file_(finalPath + QStringLiteral(".XXXXXX"))
    {
        if (!file_.open())
            throw BuildError(QStringLiteral("%1: cannot create: %2").arg(finalPath_, file_.errorString()));
    }

    // Writes the buffer and empties it.
    void Write(QByteArray& bytes)
    {
        if (file_.write(bytes) != bytes.size())
            throw BuildError(QStringLiteral("%1: cannot write: %2").arg(finalPath_, file_.errorString()));
        bytes.clear();
    }

    void Finish()
    {
        if (!file_.flush())
            throw BuildError(QStringLiteral("%1: cannot write: %2").arg(finalPath_, file_.errorString()));
        file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
        file_.close();
    }

    void MoveIntoPlace()
    {
        if (std::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(finalPath_).constData()) != 0)
            throw BuildError(QStringLiteral("%1: cannot rename into place: %2").arg(finalPath_, QString::fromLocal8Bit(std::strerror(errno))));
        file_.setAutoRemove(false);
    }

private:
    QString finalPath_;
    QTemporaryFile file_;
};

constexpr qsizetype kChunk = 1 << 20;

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
            SlotRange(index, s) = {-1, -1};
    }
    void Add(QStringView stored, qint32 i)
    {
        const HeadwordSlots where = SlotsOf(stored);
        for (int s : {where.first, where.rest}) {
            LetterRange& r = SlotRange(index, s);
            if (r.First == -1)
                r.First = i;
            r.Last = i;
        }
    }
};

}  // namespace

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
    sources_.push_back({path, unit});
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
    QString& own = blocks_[0];
    const qint64 start = own.size();
    own.append(spelled);
    own.append(separator);
    own.append(body);
    const QStringView article = QStringView(own).sliced(start);
    try {
        AddItem(article.first(spelled.size()), article, 0, start, source, number);
    } catch (...) {
        own.resize(start);
        throw;
    }
}

int DictionaryBuilder::AdoptText(QString text)
{
    blocks_.push_back(std::move(text));
    return int(blocks_.size()) - 1;
}

char16_t* DictionaryBuilder::AdoptedData(int block)
{
    return reinterpret_cast<char16_t*>(blocks_.at(size_t(block)).data());
}

void DictionaryBuilder::AddAdopted(int block, qsizetype start, qsizetype length, qsizetype headLength, int source,
                                   qint64 number)
{
    const QStringView article = QStringView(blocks_.at(size_t(block))).sliced(start, length);
    AddItem(article.first(headLength), article, block, start, source, number);
}

void DictionaryBuilder::AddItem(QStringView spelled, QStringView article, int block, qint64 start, int source,
                                qint64 number)
{
    const auto fail = [&](const QString& why) {
        throw BuildError(QStringLiteral("%1: %2").arg(Where(source, number), why));
    };
    if (spelled.isEmpty())
        fail(QStringLiteral("empty headword"));
    if (spelled.size() > 1000000)
        fail(QStringLiteral("headword longer than a million characters"));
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
                fail(QStringLiteral("headword \"%1\" contains U+2030, which separates the word list's fields").arg(shown));
            if (c == u'<')
                fail(QStringLiteral("headword \"%1\" contains '<', which would start markup in its article").arg(shown));
            fail(QStringLiteral("headword \"%1\" contains the control character U+%2")
                     .arg(shown.simplified())
                     .arg(uint(c), 4, 16, QChar(u'0')));
        }
        stored[i] = table[c];
    }
    if (article.contains(QChar(u'\0'))) {
        heads_.resize(head);
        fail(QStringLiteral("the article of \"%1\" contains U+0000, which would end it early").arg(spelled));
    }
    const OrderKey key = OrderKeyOf(QStringView(stored, spelled.size()));
    items_.push_back({head, start, article.size(), number, qint32(spelled.size()), qint32(source), qint32(block),
                      key.block, key.mark});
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
    if (items_.size() > size_t(std::numeric_limits<qint32>::max()))
        throw BuildError(QStringLiteral("too many entries for 32-bit word-list indices"));
    const QString folder = QDir(directory).filePath(QStringLiteral("brev"));
    if (!QDir().mkpath(folder))
        throw BuildError(QStringLiteral("%1: cannot create the folder").arg(folder));

    Progress(options, QStringLiteral("ordering %1 entries").arg(items_.size()));
    {
        // Sorting small records on a number that decides most comparisons; the entry's place in
        // the input breaks ties, which keeps equal headwords in input order.
        struct Sortable {
            quint64 prefix;
            quint64 next;
            quint32 index;
        };
        std::vector<Sortable> order(items_.size());
        for (size_t i = 0; i < items_.size(); ++i) {
            const OrderKey key{items_[i].order, items_[i].mark};
            order[i] = {OrderPrefixOf(Head(items_[i]), key, 0), OrderPrefixOf(Head(items_[i]), key, 1), quint32(i)};
        }
        std::sort(order.begin(), order.end(), [this](const Sortable& a, const Sortable& b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            if (a.next != b.next)
                return a.next < b.next;
            const Item& x = items_[a.index];
            const Item& y = items_[b.index];
            const int c = OrderCompare(Head(x), {x.order, x.mark}, Head(y), {y.order, y.mark});
            return c != 0 ? c < 0 : a.index < b.index;
        });
        std::vector<Item> sorted;
        sorted.reserve(items_.size());
        for (const Sortable& s : order)
            sorted.push_back(items_[s.index]);
        items_.swap(sorted);
    }

    const QString base = folder + QStringLiteral("/brev");
    PendingFile articleFile(base + QStringLiteral(".uvs"));
    PendingFile wordListFile(base + QStringLiteral(".ogl"));
    std::unique_ptr<PendingFile> indexFile;
    if (options.writeLetterIndex)
        indexFile = std::make_unique<PendingFile>(base + QStringLiteral(".dvc"));

    BuildSummary summary;
    summary.entries = qint64(items_.size());
    QByteArray articles;
    QByteArray lines;
    articles.reserve(kChunk + 4096);
    lines.reserve(kChunk + 4096);
    articles.append("\xFF\xFE", 2);
    lines.append("\xFF\xFE", 2);
    qint64 position = 2;
    IndexAccumulator index;
    const char16_t terminator = 0;
    const QString separatorAndEnd = QStringLiteral("\u2030");
    char16_t number[24];
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const QStringView text = ArticleOf(item);
        const qint64 end = position + text.size() * 2;
        if (end > options.maxEndOffset)
            throw BuildError(QStringLiteral("%1: the article file would pass %2 bytes, the most that 32-bit end "
                                            "offsets can address")
                                 .arg(Where(item.source, item.number))
                                 .arg(options.maxEndOffset));
        AppendUtf16Le(articles, text);
        AppendUtf16Le(articles, QStringView(&terminator, 1));
        position = end + 2;

        // HEADWORD U+2030 END CR LF
        const QStringView head = Head(item);
        AppendUtf16Le(lines, head);
        AppendUtf16Le(lines, separatorAndEnd);
        qsizetype digits = 0;
        char16_t reversed[24];
        qint64 v = end;
        do {
            reversed[digits++] = char16_t(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        for (qsizetype d = 0; d < digits; ++d)
            number[d] = reversed[digits - 1 - d];
        number[digits++] = u'\r';
        number[digits++] = u'\n';
        AppendUtf16Le(lines, QStringView(number, digits));
        index.Add(head, qint32(i));

        if (articles.size() >= kChunk) {
            summary.articleFileBytes += articles.size();
            articleFile.Write(articles);
        }
        if (lines.size() >= kChunk) {
            summary.wordListBytes += lines.size();
            wordListFile.Write(lines);
        }
        if ((i + 1) % 262144 == 0)
            Progress(options, QStringLiteral("%1 of %2 entries written").arg(i + 1).arg(items_.size()));
    }
    summary.articleFileBytes += articles.size();
    summary.wordListBytes += lines.size();
    articleFile.Write(articles);
    wordListFile.Write(lines);
    articleFile.Finish();
    wordListFile.Finish();
    if (indexFile) {
        QByteArray bytes = LetterIndexBytes(index.index);
        indexFile->Write(bytes);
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

}  // namespace brev
