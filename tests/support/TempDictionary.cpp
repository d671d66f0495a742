/*
 * Turns a list of entries into dictionary files inside a temporary folder. The article bytes are
 * laid out first, because that pass records where each article ends, and the word list then stores
 * those positions beside the headwords. The static builders touch no disk, so their output can be
 * altered before it is written.
 */
#include "TempDictionary.h"

#include "dictionary/FileLayout.h"
#include "dictionary/Search.h"
#include "dictionary/TextCodec.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace brev::test {

namespace {

// Puts the low byte first whatever the host's byte order: U+0441 becomes 41 04. A surrogate pair
// goes out as two units.
void AppendUtf16Le(QByteArray& out, QStringView text)
{
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
}

} // namespace

TempDictionary::TempDictionary(const std::vector<Entry>& entries, bool withLetterIndex)
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    // QFile creates no missing folders, so this must precede the writes below.
    QDir(dir_.path()).mkdir(QStringLiteral("brev"));
    std::vector<qint64> ends;
    const QString base = QStringLiteral("brev/brev");
    WriteFile(base + ArticleFileExtension, ArticleFileBytes(entries, &ends));
    WriteFile(base + WordListExtension, WordListBytes(entries, ends));
    if (withLetterIndex)
        WriteFile(base + LetterIndexExtension, ComputeLetterIndex(entries).ToBytes());
}

void TempDictionary::WriteFile(const QString& relativePath, const QByteArray& bytes) const
{
    QFile f(Path(relativePath));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray TempDictionary::ReadFile(const QString& relativePath) const
{
    QFile f(Path(relativePath));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray TempDictionary::ArticleFileBytes(const std::vector<Entry>& entries, std::vector<qint64>* endOffsets)
{
    // The header holds the byte-order mark, as the builder writes it.
    static_assert(Utf16LeMark.size() == ArticleFileHeaderBytes);
    QByteArray out = Utf16LeMark.toByteArray();
    for (const Entry& e : entries) {
        AppendUtf16Le(out, e.article);
        // Taken before the terminator, in bytes from the file's start: after the two-byte mark, a
        // first article "ab" ends at 6. Offsets are appended, so the vector should come in empty.
        if (endOffsets)
            endOffsets->push_back(out.size());
        out.append(TerminatorBytes, '\0');
    }
    return out;
}

// Needs at least one end offset per entry, in the same order.
QByteArray TempDictionary::WordListBytes(const std::vector<Entry>& entries, const std::vector<qint64>& endOffsets)
{
    QByteArray out = Utf16LeMark.toByteArray();
    for (size_t i = 0; i < entries.size(); ++i)
        AppendUtf16Le(out, entries[i].headword + WordListSeparator + QString::number(endOffsets[i]) + WordListLineEnd);
    return out;
}

LetterIndex TempDictionary::ComputeLetterIndex(const std::vector<Entry>& entries)
{
    // Each slot's range spans every entry that some prefix of its headword looks up in that
    // slot, so every prefix finds its entry or an earlier one (ranges may overlap).
    LetterIndex index = LetterIndex::Empty();
    for (qint32 i = 0; i < qint32(entries.size()); ++i)
        index.Include(NormaliseSearchText(entries[size_t(i)].headword), i);
    return index;
}

std::unique_ptr<Dictionary> OpenDictionary(const QString& root, bool articles)
{
    return Dictionary::Open(root, articles);
}

} // namespace brev::test
