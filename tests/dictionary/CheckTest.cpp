#include "dictionary/Check.h"
#include "support/TempDictionary.h"

#include <gtest/gtest.h>

namespace brev {
namespace {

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
    EXPECT_TRUE(problems.empty()) << problems.front().message.toStdString();
}

TEST(CheckDictionary, ReportsBadOffsetsByEntry)
{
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
    EXPECT_EQ(entries, (std::vector<qint32> { -1, 0, 2 }));
}

} // namespace
} // namespace brev
