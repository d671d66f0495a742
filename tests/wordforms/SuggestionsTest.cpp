#include "wordforms/Suggestions.h"

#include "wordforms/WordForms.h"

#include "support/TempDictionary.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

namespace brev {
namespace {

using test::Entry;
using test::TempDictionary;

std::vector<Entry> EntriesOf(const QStringList& headwords)
{
    std::vector<Entry> entries;
    for (const QString& h : headwords)
        entries.push_back({ h, h.toLower() + QStringLiteral(" — статья.") });
    return entries;
}

// In headword order, which is not the order of the letters: КИТ comes after КОТ.
const QStringList kHeadwords
    = { QStringLiteral("ЁЛКА"), QStringLiteral("ЗДРАВСТВУЙТЕ"), QStringLiteral("КОРОВА"), QStringLiteral("КОРОТКИЙ"),
          QStringLiteral("КОТ"), QStringLiteral("КИТ"), QStringLiteral("КОД"), QStringLiteral("СЛОВО") };

QStringList Headwords(const Dictionary& d, const std::vector<qint32>& entries)
{
    QStringList out;
    for (const qint32 i : entries)
        out.append(d.Headword(i).toString());
    return out;
}

class SuggestionsTest : public ::testing::Test {
protected:
    QStringList Suggest(QStringView text, int limit = Suggestions::kDefaultLimit, bool hunspell = true)
    {
        return Headwords(*dict, suggestions.Suggest(text, hunspell ? &forms : nullptr, limit));
    }

    TempDictionary files { EntriesOf(kHeadwords), true };
    std::unique_ptr<Dictionary> dict = test::OpenDictionary(files.Root(), false);
    Suggestions suggestions { *dict };
    WordForms forms;
};

TEST_F(SuggestionsTest, RanksTheHeadwordsAReaderMayHaveMeant)
{
    const struct {
        const char16_t* text;
        QStringList expected; // the whole list
    } cases[] = {
        // One edit of each kind.
        { u"карова", { QStringLiteral("КОРОВА") } }, // substitution
        { u"кроова", { QStringLiteral("КОРОВА") } }, // transposition
        { u"коровва", { QStringLiteral("КОРОВА") } }, // insertion
        { u"корва", { QStringLiteral("КОРОВА") } }, // deletion
        { u"крооав", { QStringLiteral("КОРОВА") } }, // two transpositions
        // Case, stress marks, Ё and the blanks around the text are folded as the search folds them.
        { u"КаРоВа", { QStringLiteral("КОРОВА") } },
        { u"каро\u0301ва", { QStringLiteral("КОРОВА") } },
        { u"каро'ва", { QStringLiteral("КОРОВА") } },
        { u"  карова\t", { QStringLiteral("КОРОВА") } },
        { u"елко", { QStringLiteral("ЁЛКА") } },
        { u"ёлко", { QStringLiteral("ЁЛКА") } },
        // Closer first, whatever the headword order; then ties in headword order.
        { u"кита", { QStringLiteral("КИТ"), QStringLiteral("КОТ") } },
        { u"кат", { QStringLiteral("КОТ"), QStringLiteral("КИТ"), QStringLiteral("КОД") } },
        // Typed on the Latin layout: the reading on the Russian one, then what lies near it.
        { u"rfhjdf", { QStringLiteral("КОРОВА") } },
        { u"rjn", { QStringLiteral("КОТ"), QStringLiteral("КИТ"), QStringLiteral("КОД") } },
        // A text that is a headword comes first, as the nearest of all.
        { u"кот", { QStringLiteral("КОТ"), QStringLiteral("КИТ"), QStringLiteral("КОД") } },
        // Nothing near.
        { u"щавель", {} },
        { u"", {} },
        { u"   ", {} },
        { u"'", {} },
        // A lone surrogate is a unit like any other, and one substitution away.
        { u"кор\xD800ва", { QStringLiteral("КОРОВА") } },
        { u"\xDC00", {} },
    };
    // Without Hunspell, whose suggestions would add words near these.
    for (const auto& c : cases)
        EXPECT_EQ(Suggest(c.text, 10, false), c.expected) << QString::fromUtf16(c.text).toStdString();
}

TEST_F(SuggestionsTest, HunspellPutsRightWhatLiesFurtherAway)
{
    // Three edits from КОРОВА: Hunspell spells it коровами, whose dictionary form is the headword.
    EXPECT_EQ(Suggest(u"каровами").value(0), QStringLiteral("КОРОВА"));
    // After the near ones.
    EXPECT_EQ(Suggest(u"карова").value(0), QStringLiteral("КОРОВА"));
    EXPECT_EQ(Suggest(u"rfhjdf").value(0), QStringLiteral("КОРОВА"));
    EXPECT_TRUE(forms.HunspellLookedFor());
}

TEST_F(SuggestionsTest, KeepsToTheLimit)
{
    EXPECT_EQ(Suggest(u"кат", 2), QStringList({ QStringLiteral("КОТ"), QStringLiteral("КИТ") }));
    EXPECT_EQ(Suggest(u"кат", 0), QStringList());
    EXPECT_EQ(Suggest(u"кат", -1), QStringList());
    // A full list never asks Hunspell, the costly step.
    EXPECT_EQ(Suggest(u"кат", 1), QStringList({ QStringLiteral("КОТ") }));
    EXPECT_FALSE(forms.HunspellLookedFor());
}

TEST_F(SuggestionsTest, WithoutHunspellOnlyTheEditDistancesCount)
{
    EXPECT_EQ(Suggest(u"каровами", 10, false), QStringList());
    QTemporaryDir noDictionary;
    WordForms without(noDictionary.path());
    EXPECT_TRUE(suggestions.Suggest(u"каровами", &without).empty());
    EXPECT_FALSE(without.HasHunspell());
}

TEST_F(SuggestionsTest, ALongTextIsAnsweredAtOnce)
{
    EXPECT_EQ(Suggest(QString(Suggestions::kMaxEditedLength + 1, u'к'), 10, false), QStringList());
    EXPECT_EQ(Suggest(QString(1 << 20, u'q'), 10, false), QStringList());
    EXPECT_EQ(Suggest(QString(1 << 20, u'к')), QStringList()); // Hunspell too
    // Within the bound, a long text is measured like a short one.
    const QString longHeadword = QString(Suggestions::kMaxEditedLength - 2, u'Ж');
    const TempDictionary longFiles(EntriesOf({ longHeadword }));
    const auto d = test::OpenDictionary(longFiles.Root(), false);
    Suggestions near(*d);
    EXPECT_EQ(near.Suggest(QString(longHeadword).append(u"ЖЖ"), nullptr).size(), 1u);
    EXPECT_EQ(near.Suggest(QString(longHeadword).append(u"ЖЖЖ"), nullptr).size(), 0u);
}

TEST_F(SuggestionsTest, PreparesOnceAcrossThreads)
{
    EXPECT_FALSE(suggestions.Prepared());
    std::thread worker([this] { suggestions.Prepare(); });
    suggestions.Prepare();
    worker.join();
    EXPECT_TRUE(suggestions.Prepared());
    EXPECT_GT(suggestions.MemoryBytes(), 0);
    EXPECT_EQ(Suggest(u"карова", 10, false), QStringList({ QStringLiteral("КОРОВА") }));
}

// The distance with adjacent transpositions (optimal string alignment), the plain way.
int Distance(const QString& a, const QString& b)
{
    std::vector<std::vector<int>> d(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1)));
    for (qsizetype i = 0; i <= a.size(); ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= b.size(); ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const size_t x = size_t(i);
            const size_t y = size_t(j);
            d[x][y] = std::min({ d[x - 1][y] + 1, d[x][y - 1] + 1, d[x - 1][y - 1] + (a[i - 1] == b[j - 1] ? 0 : 1) });
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[x][y] = std::min(d[x][y], d[x - 2][y - 2] + 1);
        }
    }
    return d[size_t(a.size())][size_t(b.size())];
}

// The walk that shares rows between headwords and skips whole prefixes finds exactly what
// measuring every headword finds: many short words from three letters share prefixes and lie
// near each other, duplicates, an entry without a headword and a word list out of letter order
// included.
TEST(Suggestions, FindsWhatMeasuringEveryHeadwordFinds)
{
    std::mt19937 random(7);
    const QString letters = QStringLiteral("АБВ");
    const auto word = [&](int shortest, int longest) {
        QString w;
        const int length = shortest + int(random() % unsigned(longest - shortest + 1));
        for (int k = 0; k < length; ++k)
            w += letters[qsizetype(random() % 3)];
        return w;
    };
    QStringList headwords = { QString() };
    for (int i = 0; i < 400; ++i)
        headwords.append(word(1, 8));
    const TempDictionary files(EntriesOf(headwords));
    const auto d = test::OpenDictionary(files.Root(), false);
    Suggestions suggestions(*d);
    for (int q = 0; q < 200; ++q) {
        const QString text = word(1, 10);
        std::vector<std::pair<int, qint32>> expected;
        for (qint32 i = 0; i < d->Count(); ++i) {
            const int distance = Distance(headwords[i], text);
            if (!headwords[i].isEmpty() && distance <= Suggestions::kMaxDistance)
                expected.emplace_back(distance, i);
        }
        std::sort(expected.begin(), expected.end());
        std::vector<qint32> expectedEntries;
        for (const auto& [distance, i] : expected)
            expectedEntries.push_back(i);
        EXPECT_EQ(suggestions.Suggest(text, nullptr, 1 << 20), expectedEntries) << text.toStdString();
    }
}

#ifdef BREV_SAMPLE_DIR
TEST(Suggestions, TheSampleSuggestsKorovaForItsMisspellings)
{
    const auto d = test::OpenDictionary(QStringLiteral(BREV_SAMPLE_DIR), false);
    Suggestions suggestions(*d);
    WordForms forms;
    for (const char16_t* text : { u"карова", u"rfhjdf" }) {
        ASSERT_FALSE(forms.Find(*d, text)) << QString::fromUtf16(text).toStdString();
        const std::vector<qint32> found = suggestions.Suggest(text, &forms);
        ASSERT_FALSE(found.empty()) << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(d->Headword(found.front()), QStringLiteral("КОРОВА")) << QString::fromUtf16(text).toStdString();
    }
}
#endif

} // namespace
} // namespace brev
