#include "TempDictionary.h"

#include "dictionary/Search.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <stdexcept>

namespace brev::test {

namespace {

void AppendUtf16Le(QByteArray& out, QStringView text)
{
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
}

// The letter index slot of a normalised headword: 0 other, 1..26 Latin, 27..58 Cyrillic.
int SlotOf(QStringView normalised)
{
    if (normalised.isEmpty())
        return 0;
    qsizetype p = 0;
    if ((normalised[0] == u'-' || normalised[0] == u'\'') && normalised.size() > 1
        && (IsCyrillicCapital(normalised[1]) || IsLatinCapital(normalised[1])))
        p = 1;
    const QChar k = FoldLatinAccent(normalised[p]);
    if (IsLatinCapital(k))
        return 1 + (k.unicode() - u'A');
    if (IsCyrillicCapital(normalised[p]))
        return 27 + (normalised[p].unicode() - 0x0410);
    return 0;
}

LetterRange& Slot(LetterIndex& index, int slot)
{
    if (slot == 0)
        return index.OtherRange;
    if (slot <= 26)
        return index.LatinRanges[slot - 1];
    return index.CyrillicRanges[slot - 27];
}

} // namespace

TempDictionary::TempDictionary(const std::vector<Entry>& entries, bool withLetterIndex)
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    QDir(dir_.path()).mkdir(QStringLiteral("brev"));
    std::vector<qint64> ends;
    WriteFile(QStringLiteral("brev/brev.uvs"), ArticleFileBytes(entries, &ends));
    WriteFile(QStringLiteral("brev/brev.ogl"), WordListBytes(entries, ends));
    if (withLetterIndex)
        WriteFile(QStringLiteral("brev/brev.dvc"), LetterIndexBytes(ComputeLetterIndex(entries)));
}

void TempDictionary::WriteFile(const QString& relativePath, const QByteArray& bytes) const
{
    QFile f(Path(relativePath));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray TempDictionary::ReadFile(const QString& relativePath) const
{
    QFile f(Path(relativePath));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray TempDictionary::ArticleFileBytes(const std::vector<Entry>& entries, std::vector<qint64>* endOffsets)
{
    QByteArray out("\xFF\xFE", 2);
    for (const Entry& e : entries) {
        AppendUtf16Le(out, e.article);
        if (endOffsets)
            endOffsets->push_back(out.size());
        out.append('\0');
        out.append('\0');
    }
    return out;
}

QByteArray TempDictionary::WordListBytes(const std::vector<Entry>& entries, const std::vector<qint64>& endOffsets)
{
    QByteArray out("\xFF\xFE", 2);
    for (size_t i = 0; i < entries.size(); ++i) {
        AppendUtf16Le(
            out, entries[i].headword + QChar(0x2030) + QString::number(endOffsets[i]) + QStringLiteral("\r\n"));
    }
    return out;
}

QByteArray TempDictionary::LetterIndexBytes(const LetterIndex& index)
{
    QByteArray out;
    const auto put = [&](const LetterRange& r) {
        char buf[8];
        qToLittleEndian<qint32>(r.First, buf);
        qToLittleEndian<qint32>(r.Last, buf + 4);
        out.append(buf, 8);
    };
    put(index.OtherRange);
    for (const LetterRange& r : index.LatinRanges)
        put(r);
    for (const LetterRange& r : index.CyrillicRanges)
        put(r);
    return out;
}

LetterIndex TempDictionary::ComputeLetterIndex(const std::vector<Entry>& entries)
{
    // Each slot's range spans every entry that some prefix of its headword looks up in that
    // slot, so every prefix finds its entry or an earlier one (ranges may overlap).
    LetterIndex index;
    for (int s = 0; s < 59; ++s)
        Slot(index, s) = { -1, -1 };
    for (qint32 i = 0; i < qint32(entries.size()); ++i) {
        const QString normalised = NormaliseSearchText(entries[size_t(i)].headword);
        for (qsizetype k = 1; k <= qMin<qsizetype>(2, normalised.size()); ++k) {
            LetterRange& r = Slot(index, SlotOf(QStringView(normalised).first(k)));
            if (r.First == -1)
                r.First = i;
            r.Last = i;
        }
    }
    return index;
}

std::unique_ptr<Dictionary> OpenDictionary(const QString& root, bool articles)
{
    auto d = std::make_unique<Dictionary>();
    d->Root = root;
    d->AllocGranularity = SystemPageSize();
    d->ReadLetterIndex();
    d->LoadWordList();
    if (articles)
        d->OpenArticleFile();
    return d;
}

} // namespace brev::test
