// The headword search over an arbitrary word list, search text and (when given) letter index.
// Input: TEXT (UTF-8) --8<-- WORD LIST FILE [--8<-- LETTER INDEX FILE].
#include "FuzzSupport.h"

#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "dictionary/Search.h"

#include <QDir>

using namespace brev;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<QByteArrayView> parts = fuzz::SplitParts(QByteArrayView(data, qsizetype(size)), 3);
    if (parts.size() < 2)
        return 0;
    const QString text = QString::fromUtf8(parts[0]);
    const QString root = fuzz::FreshDir(QStringLiteral("dict"));
    QDir().mkpath(root + QStringLiteral("/brev"));
    fuzz::WriteFile(root + QStringLiteral("/brev/brev.ogl"), parts[1]);
    if (parts.size() > 2)
        fuzz::WriteFile(root + QStringLiteral("/brev/brev.dvc"), parts[2]);

    std::unique_ptr<Dictionary> opened;
    try {
        opened = Dictionary::Open(root, false);
    } catch (const Exception&) {
        return 0;
    }
    const Dictionary& d = *opened;
    std::optional<qint32> found;
    try {
        found = d.FindHeadword(text);
    } catch (const EStringListError&) {
        // A letter index range outside the word list; the viewer reports it as a message.
        return 0;
    }

    const QString normalised = NormaliseSearchText(text);
    if (normalised.isEmpty()) {
        if (found)
            fuzz::Fail("an empty search found an entry");
        return 0;
    }
    const std::optional<LetterRange> range = d.RangeFor(normalised);
    const auto matches = [&](qint32 i) { return d.Headword(i).startsWith(normalised); };
    if (found) {
        if (*found < 0 || *found >= d.Count() || !matches(*found))
            fuzz::Fail("the entry found does not begin with the search text");
        if (!range || *found < range->First || *found > range->Last)
            fuzz::Fail("the entry found lies outside the searched range");
    }
    // Over the part of the range inside the word list, the search finds the first match.
    if (range) {
        const qint32 first = qMax(range->First, 0);
        const qint32 last = qMin(range->Last, d.Count() - 1);
        std::optional<qint32> expected;
        for (qint32 i = first; i <= last && !expected; ++i)
            if (matches(i))
                expected = i;
        if (range->First >= 0 && (expected || range->Last < d.Count()) && expected != found)
            fuzz::Fail("the search missed the first matching entry of its range");
    }
    return 0;
}
