#include "Check.h"

#include "Exceptions.h"
#include "FileLayout.h"
#include "Search.h"
#include "StrToInt.h"

namespace brev {

namespace {

void CheckOffsets(
    const Dictionary& d, QByteArrayView file, const std::function<void(const Problem&)>& report, qint64& count)
{
    const auto problem = [&](qint32 entry, QString message) {
        ++count;
        report({ entry, std::move(message) });
    };
    qint64 previous = EndOffsetBeforeFirst;
    bool previousKnown = true;
    for (qint32 i = 0; i < d.Count(); ++i) {
        qint64 offset = 0;
        try {
            offset = StrToInt(d.WordList.Values(i));
        } catch (const EConvertError& e) {
            problem(i, QStringLiteral("end offset does not convert: %1").arg(e.Message()));
            previousKnown = false;
            continue;
        }
        if (previousKnown && offset < ArticleStart(previous))
            problem(i, QStringLiteral("end offset %1 is not at least 2 beyond %2").arg(offset).arg(previous));
        if (offset < 0 || offset + TerminatorBytes > file.size())
            problem(i,
                QStringLiteral("end offset %1 lies outside the article file of %2 bytes").arg(offset).arg(file.size()));
        else if (file[offset] != 0 || file[offset + 1] != 0)
            problem(i, QStringLiteral("no terminator at end offset %1").arg(offset));
        previous = offset;
        previousKnown = true;
    }
}

bool FoundByPrefix(const Dictionary& d, qint32 i, QStringView headword, QStringView prefix)
{
    const QString T = NormaliseSearchText(prefix);
    if (T.isEmpty())
        return false;
    // The common case decides without a scan: the entry lies in its range and matches, so the
    // scan stops at it or earlier.
    const std::optional<LetterRange> range = d.RangeFor(T);
    if (!range)
        return false;
    if (range->First <= i && i <= range->Last && headword.startsWith(T))
        return true;
    try {
        const std::optional<qint32> found = d.FindHeadword(prefix);
        return found && *found <= i;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

qint64 CheckDictionary(const Dictionary& d, QByteArrayView file, const std::function<void(const Problem&)>& report)
{
    qint64 count = 0;
    CheckOffsets(d, file, report, count);
    if (!d.IndexedMode)
        return count;

    for (int slot = 0; slot < LetterIndex::SlotCount; ++slot) {
        const LetterRange r = d.LetterIndex.Slot(slot);
        if (r.First == -1 || r.Last < r.First)
            continue;
        if (r.First < 0 || r.Last >= d.Count()) {
            ++count;
            report({ -1,
                QStringLiteral("letter index range of %1 (%2..%3) lies outside the word list of %4 entries")
                    .arg(LetterIndex::SlotName(slot))
                    .arg(r.First)
                    .arg(r.Last)
                    .arg(d.Count()) });
        }
    }
    for (qint32 i = 0; i < d.Count(); ++i) {
        const QStringView headword = d.Headword(i);
        for (qsizetype k = 1; k <= headword.size(); ++k) {
            const QStringView prefix = headword.first(k);
            if (!FoundByPrefix(d, i, headword, prefix)) {
                ++count;
                report({ i,
                    QStringLiteral("letter index incomplete: \"%1\" does not find this entry or an earlier one")
                        .arg(prefix) });
                break;
            }
        }
    }
    return count;
}

} // namespace brev
