/*
 * Builds small dictionaries on disk, damages their word list or letter index, and compares what
 * CheckDictionary reports with what is expected. A TempDictionary writes the files, a test may
 * overwrite one, and only then is the dictionary opened and checked against the raw bytes of its
 * article file. The fixed cases state the expected entries by hand, while the random one derives
 * them from FindHeadword, which holds checker and search to the same answer.
 */
#include "dictionary/Check.h"
#include "dictionary/Exceptions.h"
#include "support/TempDictionary.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace brev {
namespace {

// Opens the dictionary anew on each call, so a test must overwrite files before calling it.
// Problems keep the order in which the callback receives them.
std::vector<Problem> Check(const test::TempDictionary& dict)
{
    auto d = test::OpenDictionary(dict.Root());
    const QByteArray file = dict.ReadFile(QStringLiteral("brev/brev.uvs"));
    std::vector<Problem> problems;
    CheckDictionary(*d, file, [&](const Problem& p) { problems.push_back(p); });
    return problems;
}

const std::vector<test::Entry> kEntries = {
    { QStringLiteral("-ЛИБО"), QStringLiteral("-либо") },
    { QStringLiteral("ДОМ"), QStringLiteral("дом") },
    { QStringLiteral("ДОМА"), QStringLiteral("дома") },
    { QStringLiteral("ЕЛЬ"), QStringLiteral("ель") },
};

TEST(CheckDictionary, AWellFormedDictionaryHasNoProblems)
{
    test::TempDictionary dict(
        { { QStringLiteral("ДОМ"), QStringLiteral("дом") }, { QStringLiteral("ДОМА"), QStringLiteral("дома") },
            { QStringLiteral("ÉCOLE"), QStringLiteral("école") }, { QStringLiteral("1812"), QStringLiteral("1812") } },
        true);
    const auto problems = Check(dict);
    // The message is streamed only on failure, so front() is not reached with an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front().message.toStdString();
}

TEST(CheckDictionary, ReportsBadOffsetsByEntry)
{
    // An end offset adds a 2-byte terminator and 2 bytes per letter to the one before: ДОМ ends at
    // 12 + 2 + 6 = 20.
    test::TempDictionary dict(kEntries);
    // The articles end at 12, 20, 30, 38 (each preceded by FF FE and the earlier articles).
    dict.WriteFile(QStringLiteral("brev/brev.ogl"),
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("-ЛИБО‰12\nДОМ‰x\nДОМА‰31\nЕЛЬ‰30\nЯ‰40\n").toUtf8());
    std::vector<std::pair<qint32, QString>> seen;
    for (const Problem& p : Check(dict))
        seen.emplace_back(p.entry, p.message.section(u' ', 0, 2));
    const std::vector<std::pair<qint32, QString>> expected = {
        { 1, QStringLiteral("end offset does") }, // "x"
        { 2, QStringLiteral("no terminator at") }, // 31 lies inside an article
        { 3, QStringLiteral("end offset 30") }, // not 2 beyond 31
        { 4, QStringLiteral("end offset 40") }, // past the end of the 40-byte file
    };
    EXPECT_EQ(seen, expected);
}

TEST(CheckDictionary, ReportsRangesOutsideTheListAndIncompleteIndexes)
{
    test::TempDictionary dict(kEntries, true);
    LetterIndex index = test::TempDictionary::ComputeLetterIndex(kEntries);
    index.CyrillicRanges[4] = { 1, 1 }; // Д: ДОМА (entry 2) is found by no prefix
    index.LatinRanges[0] = { 3, 9 }; // A: past the end of the list
    index.OtherRange = { -1, -1 }; // "-", the first prefix of "-ЛИБО", finds nothing
    dict.WriteFile(QStringLiteral("brev/brev.dvc"), index.ToBytes());
    std::vector<qint32> entries;
    for (const Problem& p : Check(dict))
        entries.push_back(p.entry);
    // The A range belongs to no headword and gives -1. Entry 1 passes because { 1, 1 } still finds
    // ДОМ, and entry 3 because the Е range is untouched.
    EXPECT_EQ(entries, (std::vector<qint32> { -1, 0, 2 }));
}

} // namespace
} // namespace brev

namespace brev {
namespace {

// The definition the check answers, searched prefix by prefix the slow way.
std::vector<Problem> PrefixProblemsByDefinition(const Dictionary& d)
{
    std::vector<Problem> problems;
    for (qint32 i = 0; i < d.Count(); ++i) {
        const QStringView headword = d.Headword(i);
        // Stops at the shortest failing prefix, so an entry yields at most one problem.
        for (qsizetype k = 1; k <= headword.size(); ++k) {
            std::optional<qint32> found;
            // A range reaching past the list makes the search throw when nothing matches before
            // the end; that counts as not found.
            try {
                found = d.FindHeadword(headword.first(k));
            } catch (const Exception&) {
            }
            // A lower index is fine, since an earlier headword shares the prefix: ДОМ at 1 answers
            // Д for ДОМА at 2. A higher one means entry i itself was not matched.
            if (!found || *found > i) {
                problems.push_back({ i, headword.first(k).toString() });
                break;
            }
        }
    }
    return problems;
}

// Small random dictionaries whose headwords mix capitals, small letters, Ё, blanks, hyphens and
// apostrophes, under letter indexes with ranges that are right, too short, shifted or past the end.
TEST(CheckDictionary, PrefixProblemsAreExactlyThoseASearchWouldMeet)
{
    // There is no double quote among these characters, because the prefix is later cut out of the
    // message between its quotes.
    const QString units = QStringLiteral("АБЕЁаеё -'AÉé1");
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round) {
        std::vector<test::Entry> entries;
        const int count = 1 + int(random() % 12);
        for (int e = 0; e < count; ++e) {
            QString headword;
            const int length = 1 + int(random() % 5);
            for (int c = 0; c < length; ++c)
                headword += units[qsizetype(random() % units.size())];
            entries.push_back({ headword, QStringLiteral("x") });
        }
        test::TempDictionary dict(entries, true);
        LetterIndex index = test::TempDictionary::ComputeLetterIndex(entries);
        for (LetterRange* r : { &index.OtherRange, &index.CyrillicRanges[0], &index.CyrillicRanges[5],
                 &index.LatinRanges[0], &index.LatinRanges[4] }) {
            switch (random() % 4) {
            case 0:
                break;
            case 1:
                r->Last = r->First;
                break;
            default:
                // First falls in -1 to count - 1 and Last 0 to 3 above it. With 4 entries, { 3, 6
                // } runs past the list, while a First of -1 makes the slot find nothing.
                r->First = int(random() % (count + 1)) - 1;
                r->Last = r->First + int(random() % 4);
            }
        }
        dict.WriteFile(QStringLiteral("brev/brev.dvc"), index.ToBytes());
        auto d = test::OpenDictionary(dict.Root());
        std::vector<std::pair<qint32, QString>> seen, expected;
        CheckDictionary(*d, dict.ReadFile(QStringLiteral("brev/brev.uvs")), [&](const Problem& p) {
            // Range problems carry entry -1 and have no counterpart in the slow search.
            if (p.entry >= 0)
                seen.emplace_back(p.entry, p.message.section(u'"', 1, 1));
        });
        for (const Problem& p : PrefixProblemsByDefinition(*d))
            expected.emplace_back(p.entry, p.message);
        ASSERT_EQ(seen, expected) << "round " << round;
    }
}

} // namespace
} // namespace brev
