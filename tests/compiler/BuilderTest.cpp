/*
 * Feeds entries to the dictionary builder, has it write the brev folder into a temporary
 * directory, and reads the result back through the search code, the checker or the raw file bytes.
 * The word list (brev.ogl) holds upper-case headwords with Ё turned into Е, in sorted order, while
 * the articles (brev.uvs) keep the spelling that was given; tests therefore tell entries apart by
 * article and check order by headword. A source has to be registered before entries are added,
 * because its number goes with each of them. Some failure tests compare an earlier build's files
 * after a second build has thrown.
 */
#include "CompilerTestSupport.h"

#include "compiler/BuildError.h"
#include "compiler/DictionaryBuilder.h"
#include "compiler/HeadwordOrder.h"
#include "compiler/HtmlText.h"
#include "dictionary/Search.h"

#include <QDir>
#include <QStringEncoder>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/resource.h>

namespace brev {
namespace {

using test::BuiltDictionary;

// The body is joined to the headword with nothing between them, so a space or comma wanted in the
// article has to be part of the body.
struct Card {
    QString headword;
    QString body;
};

// Registers one source and gives each card its position counted from 1 as the line number, so
// messages about these cards start with "cards.tsv:".
DictionaryBuilder BuilderOf(const std::vector<Card>& cards)
{
    DictionaryBuilder builder;
    const int source = builder.AddSource(QStringLiteral("cards.tsv"), DictionaryBuilder::Unit::Line);
    for (size_t i = 0; i < cards.size(); ++i)
        builder.Add(cards[i].headword, cards[i].body, source, qint64(i + 1));
    return builder;
}

// Returns the stored headwords in word-list order, that is, in their search form and not as they
// were spelled.
QStringList Headwords(const Dictionary& d)
{
    QStringList out;
    for (qint32 i = 0; i < d.Count(); ++i)
        out.append(d.Headword(i).toString());
    return out;
}

TEST(DictionaryBuilder, WhatGoesInComesBackOut)
{
    // Between them the cards have blanks round a headword, a leading mark, an accented Latin
    // letter, an ampersand, an empty body and an inner hyphen.
    const std::vector<Card> cards = {
        { QStringLiteral("слово"), QStringLiteral(" — единица речи.") },
        { QStringLiteral("  ёлка\t"), QStringLiteral("<br>хвойное дерево") },
        { QStringLiteral("-то"), QStringLiteral(", частица") },
        { QStringLiteral("école"), QStringLiteral(" (фр.) школа") },
        { QStringLiteral("AT&T"), QString() },
        { QStringLiteral("кое-как"), QStringLiteral(" нареч.") },
    };
    DictionaryBuilder builder = BuilderOf(cards);
    BuiltDictionary built;
    built.Build(builder);
    const Dictionary& d = *built.dictionary;
    ASSERT_EQ(d.Count(), 6);
    EXPECT_TRUE(d.IndexedMode);
    EXPECT_EQ(built.CheckProblems(), QString());
    for (const Card& card : cards) {
        // The builder trims the headword before storing it, so "  ёлка\t" has to be looked up and
        // compared as "ёлка".
        const QString spelled = TrimControl(card.headword).toString();
        const std::optional<qint32> found = d.FindHeadword(spelled);
        ASSERT_TRUE(found) << spelled.toStdString();
        // The stored headword is what a search compares; the article begins with the spelling.
        EXPECT_EQ(d.Headword(*found), NormaliseSearchText(spelled));
        // Equal lengths let a reader cut the spelling off the front of an article by counting the
        // units of the stored headword.
        EXPECT_EQ(d.Headword(*found).size(), spelled.size());
        EXPECT_EQ(built.dictionary->ReadArticle(*found), spelled + card.body);
    }
    // Case and the dots of ё make no difference to a search, so both spellings give the same entry
    // number.
    EXPECT_EQ(d.FindHeadword(u"елка"), d.FindHeadword(u"ЁЛКА"));
}

TEST(DictionaryBuilder, WritesTheFilesByteForByte)
{
    // "б" is added before "а", so the expected bytes also show that entries are sorted before
    // offsets are given out.
    DictionaryBuilder builder
        = BuilderOf({ { QStringLiteral("б"), QStringLiteral("x") }, { QStringLiteral("а"), QString() } });
    BuiltDictionary built;
    built.Build(builder);
    const QByteArray words = test::ReadBytes(built.Path(QStringLiteral("brev/brev.ogl")));
    // FF FE, then "А‰4\r\nБ‰10\r\n" in UTF-16LE: article "а" takes bytes 2 and 3, so its
    // terminator is at 4; "бx" takes 6 to 9 and its terminator is at 10.
    QByteArray expected("\xFF\xFE", 2);
    // Each UTF-16 unit is written low byte first: Б, U+0411, becomes 11 04.
    for (QChar c : QStringLiteral("А\u20304\r\nБ\u203010\r\n")) {
        expected.append(char(c.unicode() & 0xFF));
        expected.append(char(c.unicode() >> 8));
    }
    EXPECT_EQ(words, expected);
    // The length is passed because the text holds zero bytes, at which a plain C string would end.
    // It is 2 for the mark, 4 for "а" and its terminator, and 6 for "бx" and its terminator.
    QByteArray articles("\xFF\xFE"
                        "\x30\x04\0\0"
                        "\x31\x04x\0\0\0",
        12);
    EXPECT_EQ(built.articleFile, articles);
    const QByteArray index = test::ReadBytes(built.Path(QStringLiteral("brev/brev.dvc")));
    // The index is a row of first and last entry numbers, 32 bits each: 472 bytes are 59 pairs. А
    // has the pair at 216 = 27 * 8 and Б the next one, at 224.
    ASSERT_EQ(index.size(), 472);
    EXPECT_EQ(qFromLittleEndian<qint32>(index.constData() + 0), -1); // other: none
    EXPECT_EQ(qFromLittleEndian<qint32>(index.constData() + 216), 0); // А
    EXPECT_EQ(qFromLittleEndian<qint32>(index.constData() + 220), 0);
    EXPECT_EQ(qFromLittleEndian<qint32>(index.constData() + 224), 1); // Б
    EXPECT_EQ(qFromLittleEndian<qint32>(index.constData() + 228), 1);
    // QDir sorts by name unless told otherwise, so the list can be compared as it is, and a fourth
    // visible file would fail the test.
    EXPECT_EQ(QDir(built.Path(QStringLiteral("brev"))).entryList(QDir::Files),
        QStringList({ QStringLiteral("brev.dvc"), QStringLiteral("brev.ogl"), QStringLiteral("brev.uvs") }));
}

// A leading mark only breaks ties: ТО, -ТО and 'ТО stand together before ТОВАР. À files under A
// and É under E, but È, a mark followed by É, and the Ukrainian І go with the rest, after the
// Latin letters.
TEST(HeadwordOrder, CyrillicThenLatinThenTheRest)
{
    // The expected order; the builder gets it reversed.
    const QStringList expected = {
        QStringLiteral("ЕЖ"),
        QStringLiteral("ЕЖИК"),
        QStringLiteral("ЕЗДА"),
        // Homonym numbers in the order of their values, though ² and ³ come before ¹ in Unicode.
        QStringLiteral("ЕСТЬ"),
        QStringLiteral("ЕСТЬ\u00B9"),
        QStringLiteral("ЕСТЬ\u00B9\u2070"),
        QStringLiteral("ЕСТЬ\u00B2"),
        QStringLiteral("ЕСТЬ\u00B3"),
        QStringLiteral("ЕСТЬ\u2074"),
        QStringLiteral("КОЕ"),
        QStringLiteral("КОЕ-КАК"),
        QStringLiteral("КОЕВ"),
        QStringLiteral("ЛИБО"),
        QStringLiteral("-ЛИБО"),
        QStringLiteral("ТО"),
        QStringLiteral("-ТО"),
        QStringLiteral("'ТО"),
        QStringLiteral("ТОВАР"),
        QStringLiteral("ЯЩИК"),
        QStringLiteral("A"),
        QStringLiteral("ÀLA"),
        QStringLiteral("B"),
        QStringLiteral("EZ"),
        QStringLiteral("ÉCOLE"),
        QStringLiteral("F"),
        QStringLiteral("S"),
        QStringLiteral("'S"),
        QStringLiteral("-"),
        QStringLiteral("-É"),
        QStringLiteral("1-Й"),
        QStringLiteral("ÈRE"),
        QStringLiteral("ІСТОРІЯ"),
    };
    std::vector<Card> cards;
    // Reversed input means that the expected order can come only from the sort, not from the order
    // of adding.
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        cards.push_back({ *it, QString() });
    cards.push_back({ QStringLiteral("ёж"), QString() }); // Ё sorts as Е: with ЕЖ
    DictionaryBuilder builder = BuilderOf(cards);
    BuiltDictionary built;
    built.Build(builder);
    QStringList withYo = expected;
    // "ёж" is stored as ЕЖ, so the word list has ЕЖ twice, at 0 and 1, before ЕЖИК.
    withYo.insert(1, QStringLiteral("ЕЖ"));
    EXPECT_EQ(Headwords(*built.dictionary), withYo);
    EXPECT_EQ(built.CheckProblems(), QString());
}

// All five headwords are stored as ЕЖ or ЛУК, so only the articles, which keep spelling and body,
// can show which entry came first. "лук 2" was added before "Лук 1" and must stay before it.
TEST(HeadwordOrder, EqualHeadwordsKeepTheirInputOrder)
{
    DictionaryBuilder builder = BuilderOf({ { QStringLiteral("лук"), QStringLiteral(" 2") },
        { QStringLiteral("ёж"), QString() }, { QStringLiteral("Лук"), QStringLiteral(" 1") },
        { QStringLiteral("лук"), QStringLiteral(" 3") }, { QStringLiteral("еж"), QString() } });
    BuiltDictionary built;
    built.Build(builder);
    Dictionary& d = *built.dictionary;
    EXPECT_EQ(d.ReadArticle(0), QStringLiteral("ёж"));
    EXPECT_EQ(d.ReadArticle(1), QStringLiteral("еж"));
    EXPECT_EQ(d.ReadArticle(2), QStringLiteral("лук 2"));
    EXPECT_EQ(d.ReadArticle(3), QStringLiteral("Лук 1"));
    EXPECT_EQ(d.ReadArticle(4), QStringLiteral("лук 3"));
}

// The words are passed in their stored form and already in word-list order; the index only records
// the first and last position for each letter.
TEST(LetterIndex, MarkLedHeadwordsAreInTheOtherRangeAndTheirLettersRange)
{
    const std::vector<QString> words = { QStringLiteral("А"), QStringLiteral("ТО"), QStringLiteral("-ТО"),
        QStringLiteral("ТОТ"), QStringLiteral("'S"), QStringLiteral("1") };
    const LetterIndex index = DictionaryBuilder::ComputeLetterIndex(words);
    // A range is one unbroken span, so from "-ТО" at 2 to "1" at 5 it also takes in ТОТ at 3,
    // which has no mark.
    EXPECT_EQ(index.OtherRange.First, 2); // "-" alone searches here
    EXPECT_EQ(index.OtherRange.Last, 5);
    // The Cyrillic ranges count from А, U+0410; Т is U+0422 and so has number 18.
    const LetterRange te = index.CyrillicRanges[u'Т' - 0x0410];
    // The range of Т runs over the marked "-ТО" at 2 as well, so a search under Т does not miss
    // it.
    EXPECT_EQ(te.First, 1);
    EXPECT_EQ(te.Last, 3);
    EXPECT_EQ(index.LatinRanges[u'S' - u'A'].First, 4);
    // No word starts with A, and -1 as the first entry marks an empty range.
    EXPECT_EQ(index.LatinRanges[0].First, -1);
}

// Random headwords from letters that exercise every rule of the key letter.
QString RandomHeadword(std::mt19937& random)
{
    // The hyphen, the apostrophe and the space are listed twice to come up more often. Each
    // character here is a single UTF-16 unit, so picking by position cannot split one.
    static const QString letters = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАЕЁЯЩ"
                                                  "abcdexyzABCZ"
                                                  "àÀéÉöÖèÈüçß"
                                                  "--''  09.,ІїѢ\u2028");
    std::uniform_int_distribution<int> length(1, 7);
    std::uniform_int_distribution<int> pick(0, int(letters.size()) - 1);
    QString h;
    const int n = length(random);
    for (int i = 0; i < n; ++i)
        h += letters[pick(random)];
    // About one headword in eight gets a character outside the BMP, added whole at the end because
    // the loop above picks single units.
    if (random() % 8 == 0)
        h += QStringLiteral("\U0001D538"); // a surrogate pair
    // A headword of nothing but blanks would be refused as empty, so it is replaced. The others
    // are returned untrimmed, which leaves the trimming to the builder.
    return TrimControl(h).isEmpty() ? QStringLiteral("я") : h;
}

// Builds 25 dictionaries of 400 random cards and looks up the whole spelling of every entry in
// each one.
TEST(LetterIndex, EveryPrefixFindsEveryEntryOfRandomDictionaries)
{
    for (unsigned seed = 1; seed <= 25; ++seed) {
        // The seed makes a failure repeatable with the same standard library; another library may
        // draw other headwords from the same seed, since the standard does not fix how
        // distributions work.
        std::mt19937 random(seed);
        std::vector<Card> cards;
        for (int i = 0; i < 400; ++i)
            cards.push_back({ RandomHeadword(random), QStringLiteral(" %1").arg(i) });
        DictionaryBuilder builder = BuilderOf(cards);
        BuiltDictionary built;
        built.Build(builder);
        ASSERT_EQ(built.CheckProblems(), QString()) << "seed " << seed;
        const Dictionary& d = *built.dictionary;
        // The spelling a user types (lower case, with ё) finds the entry or an earlier equal one.
        for (qint32 i = 0; i < d.Count(); ++i) {
            const QString article = built.dictionary->ReadArticle(i);
            // The stored headword has as many units as the spelling, so its size cuts the spelling
            // off the front of the article.
            const QString spelled = article.first(d.Headword(i).size());
            const std::optional<qint32> found = d.FindHeadword(spelled);
            // With several equal headwords the search may stop at an earlier one, so an entry
            // number up to i is accepted, but not a later one.
            ASSERT_TRUE(found && *found <= i) << "seed " << seed << " entry " << i;
            EXPECT_TRUE(d.Headword(*found).startsWith(d.Headword(i)));
        }
        // Word-list order holds between neighbours.
        for (qint32 i = 1; i < d.Count(); ++i)
            ASSERT_FALSE(HeadwordLess(d.Headword(i), d.Headword(i - 1))) << "seed " << seed << " entry " << i;
    }
}

// Goes through all 65536 UTF-16 units one at a time, lone surrogates included. StoredHeadword is
// called directly, so units that Add would refuse are tried too.
TEST(DictionaryBuilder, StoredCapitalsAreTheirOwnCapitals)
{
    // A search upper-cases what is typed; a stored headword must survive that unchanged, or a
    // prefix of it could never find it.
    for (int c = 0; c < 0x10000; ++c) {
        const QChar unit { char16_t(c) };
        const QString stored = DictionaryBuilder::StoredHeadword(QStringView(&unit, 1));
        ASSERT_EQ(stored, ReplaceYo(UpperCaseUnits(QStringView(&unit, 1)))) << c;
        // Storing a stored form again must change nothing; a unit whose capital had yet another
        // capital would fail here.
        ASSERT_EQ(DictionaryBuilder::StoredHeadword(stored), stored) << c;
    }
}

// One refused entry: name becomes the end of the test's name, and message is a piece of text that
// the refusal must contain.
struct BadCard {
    const char* name;
    QString headword;
    QString body;
    const char* message;
};

// Takes its cards from the INSTANTIATE_TEST_SUITE_P list further down; a new kind of refusal needs
// only a new line there.
class BadInput : public ::testing::TestWithParam<BadCard> { };

// Strict, a refused entry stops the build; otherwise it is left out with the same message as a
// warning, and the build goes on.
TEST_P(BadInput, IsRefusedNamingTheLine)
{
    const BadCard& bad = GetParam();
    for (const bool strict : { true, false }) {
        DictionaryBuilder builder;
        QStringList warnings;
        BuildOptions options;
        options.strict = strict;
        options.warning = [&](const QString& w) { warnings.append(w); };
        builder.SetOptions(options);
        const int source = builder.AddSource(QStringLiteral("words.tsv"), DictionaryBuilder::Unit::Line);
        // A good entry goes in first, so the count below shows that a refusal does not disturb
        // what is already kept.
        builder.Add(QStringLiteral("хорошо"), QStringLiteral(" ok"), source, 1);
        QString message;
        try {
            // When strict, Add throws here and the next lines are skipped; otherwise it returns
            // false and leaves exactly one warning.
            EXPECT_FALSE(builder.Add(bad.headword, bad.body, source, 7));
            ASSERT_FALSE(strict) << "accepted";
            ASSERT_EQ(warnings.size(), 1);
            message = warnings.front();
        } catch (const BuildError& e) {
            EXPECT_TRUE(strict);
            message = e.Message();
        }
        // Both ways the message starts with the source's name and the line number given to Add,
        // here 7.
        EXPECT_TRUE(message.startsWith(QStringLiteral("words.tsv:7: "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(bad.message))) << message.toStdString();
        EXPECT_TRUE(builder.Add(QStringLiteral("после"), QStringLiteral(" ok"), source, 8));
        EXPECT_EQ(builder.Count(), 2);
        if (!strict) {
            test::BuiltDictionary built;
            built.Build(builder);
            EXPECT_EQ(built.dictionary->Count(), 2);
            // "после" sorts before "хорошо", so the entry that was added first is number 1.
            EXPECT_EQ(built.dictionary->ReadArticle(1), QStringLiteral("хорошо ok"));
            EXPECT_EQ(built.CheckProblems(), QString());
        }
    }
}

// The result is the deepest nesting reached, not the number of tags: "<b>a</b><i>b</i>" gives 1,
// because the first tag is closed before the second opens.
TEST(MarkupDepth, CountsNestingRoughlyInOnePass)
{
    const struct {
        const char* html;
        int depth;
    } cases[] = {
        { "plain text", 0 },
        { "<b>a</b><i>b</i>", 1 },
        { "<div><p><b>x</b></p></div>", 3 },
        { "<DIV><Span>x", 2 }, // left open
        { "<br><br/><img src=x><hr><wbr><p/>", 0 }, // void or self-closed
        { "</p></p></p><b>x</b>", 1 }, // never below zero
        { "a < b, 1<2, <3", 0 }, // not tags
        { "<a href='x'><h1>t</h1></a>", 2 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkupDepth(QString::fromUtf8(c.html)), c.depth) << c.html;
        // The overload for UTF-8 bytes must give the same depth as the one for UTF-16 text, so
        // each case goes through both.
        EXPECT_EQ(MarkupDepth(QByteArrayView(c.html)), c.depth) << c.html;
    }
}

// An article too large or nested too deep for a page is kept with a note, or refused when strict:
// a dictionary from the internet may hold one to keep the viewer's renderer busy.
TEST(DictionaryBuilder, AbsurdArticlesAreNotedOrRefusedWhenStrict)
{
    // The tags are left open; the depth is counted as they open, so no closing tags are needed to
    // reach it.
    const auto nested = [](int depth) { return QStringLiteral("<div>").repeated(depth) + u'x'; };
    // The large body alone takes exactly the limit at two bytes a unit, so the headword in front
    // of it carries the article over. The 10000 tags side by side show that depth matters and not
    // the number of tags.
    const struct {
        const char* name;
        QString body;
        const char* message; // empty when nothing is said
    } cases[] = {
        { "nested past the limit", nested(kMaxMarkupDepth + 1), "nests its markup 257 levels deep, more than 256" },
        { "nested to the limit", nested(kMaxMarkupDepth), "" },
        { "many tags side by side", QStringLiteral("<b>x</b>").repeated(10000), "" },
        { "larger than a page", QString(int(kMaxShownArticleBytes / 2), u'a'), "MiB, more than 4 MiB" },
    };
    for (const auto& c : cases) {
        for (const bool strict : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (strict ? ", strict" : ""));
            DictionaryBuilder builder;
            QStringList said;
            BuildOptions options;
            options.strict = strict;
            options.note = [&](const QString& note) { said.append(note); };
            // Notes and warnings go into one list, so the size check below catches an extra
            // message of either kind.
            options.warning = options.note;
            builder.SetOptions(options);
            const int source = builder.AddSource(QStringLiteral("words.tsv"), DictionaryBuilder::Unit::Line);
            const QString message = QStringLiteral("words.tsv:3: the article of \"ДОМ\" ");
            try {
                EXPECT_TRUE(builder.Add(QStringLiteral("ДОМ"), c.body, source, 3));
                // Getting past Add is right unless the build is strict and the case expects a
                // message; then Add should have thrown.
                EXPECT_TRUE(!strict || !*c.message) << "accepted";
            } catch (const BuildError& e) {
                EXPECT_TRUE(strict && *c.message);
                EXPECT_TRUE(e.Message().startsWith(message) && e.Message().contains(QLatin1String(c.message)))
                    << e.Message().toStdString();
                // A refused article is not kept, so the checks on the messages and the count do
                // not apply to it.
                continue;
            }
            if (*c.message && !strict) {
                ASSERT_EQ(said.size(), 1);
                EXPECT_TRUE(said[0].startsWith(message) && said[0].contains(QLatin1String(c.message))
                    && said[0].endsWith(QStringLiteral("; kept, though the viewer may not show it")))
                    << said[0].toStdString();
            } else {
                EXPECT_EQ(said, QStringList());
            }
            // An article that was noted still counts as an entry.
            EXPECT_EQ(builder.Count(), 1);
        }
    }
}

// Articles are kept as UTF-8 until they are written; text UTF-8 cannot hold (a lone surrogate from
// a damaged UTF-16 source) must keep its length, or every later offset would be wrong.
TEST(DictionaryBuilder, ArticlesKeptAsUtf8ComeBackWithTheirLength)
{
    DictionaryBuilder builder;
    const int source = builder.AddSource(QStringLiteral("words.dsl"), DictionaryBuilder::Unit::Line);
    // Ten units with the headword: а, space, x, the lone surrogate, y, space, two for the emoji,
    // space and ‰. The per mille sign is refused only in headwords, where it would be taken for
    // the separator in the word list.
    builder.Add(QStringLiteral("а"), QStringLiteral(" x") + QChar(0xD800) + QStringLiteral("y 😀 ‰"), source, 1);
    // The fifth argument goes between the headword and the body, which gives "б<br> ok".
    builder.Add(QStringLiteral("б"), QStringLiteral(" ok"), source, 2, u"<br>");
    test::BuiltDictionary built;
    built.Build(builder);
    // Only the length is compared, because the lone surrogate itself cannot come back from UTF-8.
    EXPECT_EQ(built.dictionary->ReadArticle(0).size(), 10);
    EXPECT_EQ(built.dictionary->ReadArticle(1), QStringLiteral("б<br> ok"));
    EXPECT_EQ(built.CheckProblems(), QString());
}

// A body kept once and shared by several entries (a DSL card's headwords) is written as if each
// entry had its own copy through Add, and each entry is refused or noted as Add would: a long
// body is taken whole and decoded in pieces, which must not cut a character in two.
TEST(DictionaryBuilder, ASharedBodyWritesWhatAddWould)
{
    const QString lone(QChar(0xD800));
    // A string of one unit, U+0000, and not an empty string.
    const QString nul(QChar(u'\0'));
    // Cyrillic, a character outside the BMP and ASCII, so that pieces end mid-character.
    QString longBody;
    // Runs past 3 * 2^20 units. The growing number shifts the text from one repeat to the next, so
    // cuts between pieces fall at different places within characters.
    for (int i = 0; longBody.size() < (3 << 20); ++i)
        longBody += QStringLiteral("<div>%1. слово 😀 word</div>").arg(i);
    // Opens and closes all its tags, so the depth lies wholly in the separator and a check of the
    // body alone would miss it.
    const QString deep = QStringLiteral("<span>").repeated(kMaxMarkupDepth + 5)
        + QStringLiteral("</span>").repeated(kMaxMarkupDepth + 5);
    // The separator of 70000 units is longer than a 16-bit length can hold, and the cases with
    // U+0000 need the check on both parts of the article.
    const struct {
        const char* name;
        QString headword;
        QString separator;
        QString body;
    } cases[] = {
        { "plain", QStringLiteral("дом"), QString(), QStringLiteral("<div>здание</div>") },
        { "shown otherwise", QStringLiteral("colour"), QStringLiteral("<span class=\"zag\"> (colo(u)r)</span>"),
            QStringLiteral("<div>цвет</div>") },
        { "empty body", QStringLiteral("дом"), QString(), QString() },
        { "lone surrogates", QStringLiteral("a") + lone + u'b', QStringLiteral("(") + lone + u')', lone + u'x' },
        { "U+0000 in the body", QStringLiteral("дом"), QString(), QStringLiteral("a") + nul },
        { "U+0000 in the separator", QStringLiteral("дом"), nul, QStringLiteral("a") },
        { "empty headword", QString(), QString(), QStringLiteral("a") },
        { "deep body", QStringLiteral("дом"), QString(), QStringLiteral("<div>").repeated(kMaxMarkupDepth + 1) },
        { "deep separator", QStringLiteral("дом"), deep, QStringLiteral("<b>x</b>") },
        { "long body", QStringLiteral("дом"), QStringLiteral("<i>дом</i>"), longBody },
        { "separator past 65535 units", QStringLiteral("дом"), QString(70000, u's'), QStringLiteral("<b>x</b>") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the same entries with Add or with a shared body, collects the messages in said,
        // and returns the articles followed by the word list.
        const auto build = [&](bool shared, QStringList& said) {
            DictionaryBuilder builder;
            BuildOptions options;
            options.note = [&](const QString& note) { said.append(note); };
            options.warning = options.note;
            builder.SetOptions(options);
            const int source = builder.AddSource(QStringLiteral("words.dsl"), DictionaryBuilder::Unit::Line);
            // Another entry first, so that the body does not start the first chunk.
            builder.Add(QStringLiteral("я"), QStringLiteral("<b>x</b>"), source, 1);
            if (shared) {
                // Stateless makes a call complete in itself: an unpaired surrogate at the end is
                // replaced at once and not held back for a later call.
                QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
                QByteArray utf8 = encoder.encode(c.body);
                // The length in UTF-16 units is passed along with the UTF-8 bytes because offsets
                // in the written files count UTF-16.
                const DictionaryBuilder::BodyRef body = builder.KeepBody(utf8, c.body.size());
                builder.AddWithBody(body, c.headword, source, 2, c.separator);
                // The second headword differs by a "2", so with an empty headword the first entry
                // is refused while this one is kept and still uses the same body.
                builder.AddWithBody(body, c.headword + u'2', source, 3, c.separator);
            } else {
                builder.Add(c.headword, c.separator + c.body, source, 2);
                builder.Add(c.headword + u'2', c.separator + c.body, source, 3);
            }
            // Added last but sorted first, so the shared body is not written in the order in which
            // it was kept.
            builder.Add(QStringLiteral("а"), QStringLiteral("<b>y</b>"), source, 4);
            BuiltDictionary built;
            // Write is called directly because only the files are wanted; the dictionary in built
            // is never opened here.
            builder.Write(built.dir.path(), options);
            return test::ReadBytes(built.Path(QStringLiteral("brev/brev.uvs")))
                + test::ReadBytes(built.Path(QStringLiteral("brev/brev.ogl")));
        };
        QStringList added;
        QStringList shared;
        const QByteArray expected = build(false, added);
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of bytes.
        EXPECT_TRUE(expected == build(true, shared));
        // The messages must agree in number, order and wording, line numbers included.
        EXPECT_EQ(shared, added);
        // And what both write is the article itself, where UTF-8 can hold it and it is kept.
        const QString article = c.headword + c.separator + c.body;
        // Articles with a lone surrogate change in UTF-8, and those with U+0000 or an empty
        // headword are refused, so none of them can be found as given.
        if (!article.contains(lone) && !article.contains(nul) && !c.headword.isEmpty()) {
            // The articles come first in the bytes and both files are made of two-byte units, so
            // the whole can be read as one UTF-16 text.
            const QString written
                = QString::fromUtf16(reinterpret_cast<const char16_t*>(expected.constData()), expected.size() / 2);
            // Looking for the terminator too shows that nothing follows the body within the
            // article.
            EXPECT_TRUE(written.contains(article + nul));
        }
    }
}

// A good entry in one source does not make up for another source that yields nothing. The refusals
// themselves do not throw here; the error comes with the build and counts the two skipped entries.
TEST(DictionaryBuilder, AFileWhoseEveryEntryIsRefusedFails)
{
    DictionaryBuilder builder;
    const int good = builder.AddSource(QStringLiteral("good.tsv"), DictionaryBuilder::Unit::Line);
    builder.Add(QStringLiteral("слово"), QStringLiteral(" ok"), good, 1);
    const int bad = builder.AddSource(QStringLiteral("bad.tsv"), DictionaryBuilder::Unit::Line);
    builder.Add(QString(), QStringLiteral("x"), bad, 1);
    builder.Add(QStringLiteral("a<b"), QStringLiteral("x"), bad, 2);
    test::BuiltDictionary built;
    try {
        built.Build(builder);
        FAIL() << "built";
    } catch (const BuildError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("bad.tsv: every entry was refused (2 skipped)"));
    }
}

// The names become parts of test names, so they must differ and hold only letters and digits. In
// "a\x01z" the z ends the escape; a letter from a to f would be read as part of it. The last card
// is one unit over the limit.
INSTANTIATE_TEST_SUITE_P(DictionaryBuilder, BadInput,
    ::testing::Values(BadCard { "Empty", QString(), QStringLiteral("x"), "empty headword" },
        BadCard { "Blank", QStringLiteral(" \t "), QStringLiteral("x"), "empty headword" },
        BadCard { "LineFeed", QStringLiteral("два\nслова"), QString(), "line break" },
        BadCard { "CarriageReturn", QStringLiteral("два\rслова"), QString(), "line break" },
        BadCard { "PerMille", QStringLiteral("a\u2030b"), QString(), "U+2030" },
        BadCard { "Markup", QStringLiteral("a<b"), QString(), "'<'" },
        BadCard { "Control", QStringLiteral("a\x01z"), QString(), "U+0001" },
        BadCard { "NulInHeadword", QStringLiteral("a") + QChar(u'\0') + u'b', QString(), "U+0000" },
        BadCard { "NulInArticle", QStringLiteral("слово"), QStringLiteral("a") + QChar(u'\0'), "U+0000" },
        BadCard { "ByteOrderMark", QChar(0xFEFF) + QStringLiteral("аист"), QString(), "U+FEFF" },
        BadCard { "TooLong", QString(DictionaryBuilder::kMaxHeadwordLength + 1, u'я'), QString(), "longer than 4096" }),
    [](const auto& info) { return std::string(info.param.name); });

// Hidden files are listed as well, so a temporary file left behind under a dotted name would show
// up.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(DictionaryBuilder, OffsetsPastTheLimitFailAndLeaveEarlierFilesAlone)
{
    BuiltDictionary built;
    DictionaryBuilder first = BuilderOf({ { QStringLiteral("старое"), QStringLiteral(" слово") } });
    built.Build(first);
    const QString folder = built.Path(QStringLiteral("brev"));
    const QByteArray oldWords = test::ReadBytes(folder + QStringLiteral("/brev.ogl"));
    const QByteArray oldArticles = test::ReadBytes(folder + QStringLiteral("/brev.uvs"));

    // Each article takes at least 414 bytes: 206 units of text and one for the terminator, two
    // bytes each. 3000 of them need over 1.2 million bytes, past the limit of 1048576 set below.
    std::vector<Card> cards;
    for (int i = 0; i < 3000; ++i)
        cards.push_back({ QStringLiteral("слово%1").arg(i), QString(200, u'ж') });
    DictionaryBuilder second = BuilderOf(cards);
    BuildOptions options;
    options.maxEndOffset = 1 << 20; // stands for the 2 GiB of 32-bit offsets
    try {
        second.Write(built.dir.path(), options);
        FAIL() << "built past the limit";
    } catch (const BuildError& e) {
        // The message starts with the input file and not the output file, since it is an entry
        // that does not fit.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("cards.tsv:"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("32-bit"))) << e.Message().toStdString();
    }
    // The folder must hold exactly the earlier three files, with no half-written one beside them.
    EXPECT_EQ(FilesIn(folder),
        QStringList({ QStringLiteral("brev.dvc"), QStringLiteral("brev.ogl"), QStringLiteral("brev.uvs") }));
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/brev.ogl")), oldWords);
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/brev.uvs")), oldArticles);
}

TEST(DictionaryBuilder, WithoutIndexRemovesTheIndexOfAnEarlierBuild)
{
    BuiltDictionary built;
    DictionaryBuilder first = BuilderOf({ { QStringLiteral("а"), QString() } });
    built.Build(first);
    ASSERT_TRUE(QFile::exists(built.Path(QStringLiteral("brev/brev.dvc"))));
    // The second headword is a Latin "a", which sorts after the Cyrillic "б"; the test expects
    // this order without an index too.
    DictionaryBuilder second = BuilderOf({ { QStringLiteral("б"), QString() }, { QStringLiteral("a"), QString() } });
    BuildOptions options;
    options.writeLetterIndex = false;
    built.Build(second, options);
    // An index left from the first build would give ranges for entries that are no longer there.
    EXPECT_FALSE(QFile::exists(built.Path(QStringLiteral("brev/brev.dvc"))));
    EXPECT_FALSE(built.dictionary->IndexedMode);
    EXPECT_EQ(Headwords(*built.dictionary), QStringList({ QStringLiteral("Б"), QStringLiteral("A") }));
    EXPECT_EQ(built.CheckProblems(), QString());
}

// Everything in the folder that holds brev/: a build leaves nothing of its own beside it.
QStringList EntriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(DictionaryBuilder, ANewBuildReplacesTheFolderWholeByExchangeOrByTwoRenames)
{
    for (const bool exchange : { true, false }) {
        SCOPED_TRACE(exchange ? "exchange" : "two renames");
        BuiltDictionary built;
        DictionaryBuilder first = BuilderOf({ { QStringLiteral("старое"), QStringLiteral(" слово") } });
        built.Build(first);
        DictionaryBuilder second
            = BuilderOf({ { QStringLiteral("новое"), QString() }, { QStringLiteral("б"), QString() } });
        BuildOptions options;
        // Turning the exchange off makes the builder take the path of two renames, which must end
        // in the same folder contents.
        options.exchangeFolders = exchange;
        options.writeLetterIndex = false;
        QStringList notes;
        options.note = [&](const QString& n) { notes << n; };
        built.Build(second, options);
        EXPECT_EQ(Headwords(*built.dictionary), QStringList({ QStringLiteral("Б"), QStringLiteral("НОВОЕ") }));
        // No brev.dvc: the new folder takes the place of the old one, and files of the two builds
        // are not mixed.
        EXPECT_EQ(FilesIn(built.Path(QStringLiteral("brev"))),
            QStringList({ QStringLiteral("brev.ogl"), QStringLiteral("brev.uvs") }));
        EXPECT_EQ(EntriesIn(built.dir.path()), QStringList({ QStringLiteral("brev") }));
        // The exchange is silent, while the two renames are reported in a single note.
        EXPECT_EQ(notes.size(), exchange ? 0 : 1);
        // A failed EXPECT does not stop the test, so the list is checked again before its first
        // note is read.
        if (!exchange && !notes.isEmpty()) {
            EXPECT_TRUE(notes[0].contains(QStringLiteral("two renames"))) << notes[0].toStdString();
        }
    }
}

TEST(DictionaryBuilder, AFailedWriteNamesTheFileInTheSystemsWordsAndKeepsTheEarlierDictionary)
{
    BuiltDictionary built;
    DictionaryBuilder first = BuilderOf({ { QStringLiteral("старое"), QStringLiteral(" слово") } });
    built.Build(first);
    const QString folder = built.Path(QStringLiteral("brev"));
    const QByteArray oldWords = test::ReadBytes(folder + QStringLiteral("/brev.ogl"));
    const QByteArray oldArticles = test::ReadBytes(folder + QStringLiteral("/brev.uvs"));

    // 2000 articles of at least 214 bytes come to over 400000, well past the limit of 65536 set
    // below.
    std::vector<Card> cards;
    for (int i = 0; i < 2000; ++i)
        cards.push_back({ QStringLiteral("слово%1").arg(i), QString(100, u'ж') });
    DictionaryBuilder second = BuilderOf(cards);
    // A file size limit stands for a full disk: the write fails part-way with the system's error.
    struct rlimit saved { };
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
    // again afterwards.
    small.rlim_cur = 64 * 1024;
    // By default SIGXFSZ ends the process. Ignored, it lets the write return EFBIG, which the
    // builder can report.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Kept outside the try so that the checks run after the limit and the signal handler are
    // restored; the limit holds for every file the process writes.
    QString message;
    try {
        second.Write(built.dir.path());
    } catch (const BuildError& e) {
        message = e.Message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);
    // The path in the message is the one in the brev folder, followed by the system's own text for
    // EFBIG.
    EXPECT_EQ(message.toStdString(),
        QStringLiteral("%1/brev.uvs: cannot write: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(EFBIG)))
            .toStdString());
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/brev.ogl")), oldWords);
    EXPECT_EQ(test::ReadBytes(folder + QStringLiteral("/brev.uvs")), oldArticles);
    EXPECT_EQ(EntriesIn(built.dir.path()), QStringList({ QStringLiteral("brev") }));
}

TEST(DictionaryBuilder, AnOutputFolderThatCannotBeMadeFails)
{
    QTemporaryDir dir;
    // A plain file stands where the output folder should be, so no brev folder can be made inside
    // it.
    test::WriteBytes(dir.filePath(QStringLiteral("file")), "x");
    DictionaryBuilder builder = BuilderOf({ { QStringLiteral("а"), QString() } });
    EXPECT_THROW(builder.Write(dir.filePath(QStringLiteral("file"))), BuildError);
}

} // namespace
} // namespace brev
