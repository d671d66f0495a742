#include "dictionary/Search.h"
#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "support/TempDictionary.h"

#include <gtest/gtest.h>

namespace brev {
namespace {

TEST(NormaliseSearchText, TrimsControlsUpperCasesAndFoldsYo)
{
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        { u" ёлка ", u"ЕЛКА" },
        { u"\t\r\n-то\x01", u"-ТО" },
        { u"école", u"ÉCOLE" },
        { u"'s", u"'S" },
        { u"   ", u"" },
        { u"", u"" },
        { u"a  b", u"A  B" },
        { u"Ёж", u"ЕЖ" },
        { u"straße", u"STRAßE" },
        { u"ѣ і", u"Ѣ І" },
        { u"\x00A0x", u"\x00A0X" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseSearchText(QStringView(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(SearchHelpers, KeyCharacterRules)
{
    EXPECT_TRUE(IsCyrillicCapital(QChar(0x0410)));
    EXPECT_TRUE(IsCyrillicCapital(QChar(0x042F)));
    EXPECT_FALSE(IsCyrillicCapital(QChar(0x0401))); // Ё has no slot of its own
    EXPECT_FALSE(IsCyrillicCapital(QChar(0x0430)));
    EXPECT_EQ(FoldLatinAccent(QChar(0x00C0)), QChar(u'A'));
    EXPECT_EQ(FoldLatinAccent(QChar(0x00C9)), QChar(u'E'));
    EXPECT_EQ(FoldLatinAccent(QChar(0x00D6)), QChar(u'O'));
    EXPECT_EQ(FoldLatinAccent(QChar(0x00C8)), QChar(0x00C8));
    EXPECT_EQ(ReplaceYo(QStringLiteral("ЁЁё")), QStringLiteral("ЕЕё"));
}

// A letter index whose every slot is a distinct one-entry range, so the entry found tells
// which slot a text chose: slot s holds entry s (other 0, A..Z 1..26, А..Я 27..58).
class KeyChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        d.IndexedMode = true;
        QStringList lines;
        for (int s = 0; s < LetterIndex::SlotCount; ++s) {
            lines << QStringLiteral("%1‰%2").arg(headword).arg(2 * s + 2);
            d.LetterIndex.Slot(s) = { s, s };
        }
        d.WordList.SetText(lines.join(u'\n'));
        d.WordList.SetNameValueSeparator(WordListSeparator);
    }
    // Every headword is the same, so only the range decides; RangeFor names the slot.
    int SlotFor(QStringView typed)
    {
        const auto range = d.RangeFor(NormaliseSearchText(typed));
        return range ? range->First : -1;
    }
    QString headword = QStringLiteral("X");
    Dictionary d;
};

TEST_F(KeyChoice, FirstLetterHyphenApostropheAndAccentsPickTheRange)
{
    const struct {
        const char16_t* typed;
        int slot;
    } cases[] = {
        { u" ёлка ", 27 + 5 }, // Е
        { u"-то", 27 + 18 }, // Т, the second character
        { u"'s", 1 + 18 }, // S
        { u"-", 0 }, // a lone hyphen has no second character
        { u"-école", 0 }, // É is not in the Latin set, so the key is the hyphen
        { u"école", 1 + 4 }, // É folds to E
        { u"àb", 1 }, // À folds to A
        { u"öl", 1 + 14 }, // Ö folds to O
        { u"1 рубль", 0 }, // a digit
        { u"ѣ", 0 }, // a Cyrillic letter outside А..Я
        { u"і", 0 },
        { u"'-то", 0 }, // the second character is a hyphen
        { u"яма", 27 + 31 },
        { u"zed", 26 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlotFor(c.typed), c.slot) << QString::fromUtf16(c.typed).toStdString();
}

TEST(FindHeadword, ScansTheRangeAndComparesTheWholeText)
{
    test::TempDictionary dict(
        {
            { QStringLiteral("-ТО"), QStringLiteral("-то") }, // 0
            { QStringLiteral("ЁЛКА"), QStringLiteral("ёлка") }, // 1: stored with Ё, never found
            { QStringLiteral("ЕЛКА"), QStringLiteral("елка") }, // 2
            { QStringLiteral("ЕЛЬ"), QStringLiteral("ель") }, // 3
            { QStringLiteral("ёж"), QStringLiteral("ёж") }, // 4: lower case, never found
            { QStringLiteral("ÉCOLE"), QStringLiteral("école") }, // 5
            { QStringLiteral("ТО"), QStringLiteral("то") }, // 6
            { QStringLiteral("ТОТ"), QStringLiteral("тот") }, // 7
        },
        true);
    auto d = test::OpenDictionary(dict.Root(), false);
    ASSERT_TRUE(d->IndexedMode);
    const struct {
        const char16_t* typed;
        std::optional<qint32> found;
    } cases[] = {
        { u"ёлка", 2 },
        { u"  ел", 2 },
        { u"ель", 3 },
        { u"ёж", std::nullopt },
        { u"ЕЖ", std::nullopt },
        { u"école", 5 },
        { u"-то", 0 },
        { u"то", 6 },
        { u"тот", 7 },
        { u"тотем", std::nullopt },
        { u"", std::nullopt },
        { u" \t", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(d->FindHeadword(QStringView(c.typed)), c.found) << QString::fromUtf16(c.typed).toStdString();
}

TEST(FindHeadword, UnindexedScansEverythingAndLowestIndexWins)
{
    test::TempDictionary dict({ { QStringLiteral("-ТО"), QString() }, { QStringLiteral("ДОМ"), QString() },
        { QStringLiteral("ДОМА"), QString() }, { QStringLiteral("ДОМ"), QString() } });
    auto d = test::OpenDictionary(dict.Root(), false);
    ASSERT_FALSE(d->IndexedMode);
    EXPECT_EQ(d->FindHeadword(u"-то"), 0);
    EXPECT_EQ(d->FindHeadword(u"дом"), 1);
    EXPECT_EQ(d->FindHeadword(u"дома"), 2);
    EXPECT_EQ(d->FindHeadword(u"домашний"), std::nullopt);
}

TEST(FindHeadword, EmptyWordListFindsNothing)
{
    Dictionary d;
    d.WordList.SetText(QString());
    EXPECT_EQ(d.FindHeadword(u"а"), std::nullopt);
}

TEST(FindHeadword, RangeRulesOfTheLetterIndex)
{
    test::TempDictionary dict({ { QStringLiteral("АБ"), QString() }, { QStringLiteral("АВ"), QString() } });
    auto d = test::OpenDictionary(dict.Root(), false);
    d->IndexedMode = true;
    auto& a = d->LetterIndex.CyrillicRanges[0];
    a = { -1, 1 }; // no headword has this letter, whatever matches elsewhere
    EXPECT_EQ(d->FindHeadword(u"аб"), std::nullopt);
    a = { 1, 0 }; // Last below First
    EXPECT_EQ(d->FindHeadword(u"аб"), std::nullopt);
    a = { 1, 1 };
    EXPECT_EQ(d->FindHeadword(u"а"), 1);
    EXPECT_EQ(d->FindHeadword(u"аб"), std::nullopt);
    a = { 1, 5 }; // reaches past the list: the scan raises when it gets there without a match
    EXPECT_EQ(d->FindHeadword(u"ав"), 1);
    try {
        d->FindHeadword(u"аг");
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (2)"));
    }
}

} // namespace
} // namespace brev
