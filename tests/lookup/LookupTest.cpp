/*
 * Checks how a lookup turns text into a dictionary entry, and how the rules change with the source
 * of the text. Typed text and list rows get few or no form steps and no suggestions, while clicks,
 * links and requests from outside go through more steps and bring near headwords when they miss.
 * The fixture gives each test a temporary dictionary of four headwords and one lookup service,
 * whose calls share whatever it keeps between them.
 */
#include "lookup/Lookup.h"

#include "dictionary/ArticlePage.h"
#include "dictionary/Dictionary.h"
#include "support/TempDictionary.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brev {
namespace {

using Kind = LookupResult::Kind;

// The Show test expects СЛОВО to be entry 2, its place in this list counted from 0. A headword
// added ahead of it changes that number.
std::vector<test::Entry> Entries()
{
    std::vector<test::Entry> entries;
    for (const char16_t* headword : { u"БЕЛЫЙ", u"СЛОВАРЬ", u"СЛОВО", u"СТАТЬ" }) {
        const QString h = QString::fromUtf16(headword);
        entries.push_back({ h, h + QStringLiteral(" — статья.") });
    }
    return entries;
}

class Lookup : public ::testing::Test {
protected:
    test::TempDictionary files_ { Entries(), true };
    // Members are built in the order declared and destroyed in reverse. The dictionary therefore
    // opens a folder that files_ has already filled, and is gone before files_ is, so keep files_
    // first.
    std::unique_ptr<Dictionary> dict_ = test::OpenDictionary(files_.Root());
    LookupService lookup_;
};

struct Case {
    LookupSource source;
    const char16_t* text;
    Kind kind;
    // The fields from here on are compared only for a hit, so a row for a miss or a refusal can
    // stop after its kind.
    const char16_t* headword = u"";
    FormStep step = FormStep::AsGiven;
    const char16_t* form = u"";
};

TEST_F(Lookup, EachSourceHasItsOwnRules)
{
    using S = LookupSource;
    // Here ckjdj is слово typed with the Latin layout on: c, k, j, d and j share keys with с, л,
    // о, в and о. The typed beginning сло lands on СЛОВАРЬ, which sorts before СЛОВО.
    const Case cases[] = {
        // Typing: the plain search and the Russian layout only, the text kept as typed.
        { S::Typed, u"сло", Kind::Hit, u"СЛОВАРЬ", FormStep::AsGiven, u"сло" },
        { S::Typed, u" слово", Kind::Hit, u"СЛОВО", FormStep::AsGiven, u" слово" },
        { S::Typed, u"ckjdj", Kind::Hit, u"СЛОВО", FormStep::RussianLayout, u"слово" },
        { S::Typed, u"сло\u0301во", Kind::Miss },
        { S::Typed, u"словами", Kind::Miss },
        { S::Typed, u"", Kind::Miss },
        // The list: the headword as it stands.
        { S::List, u"СЛОВО", Kind::Hit, u"СЛОВО", FormStep::AsGiven, u"СЛОВО" },
        { S::List, u"ckjdj", Kind::Miss },
        // What is clicked, asked over the bus or on the command line: every form step.
        { S::DoubleClick, u" слово\r\n", Kind::Hit, u"СЛОВО", FormStep::AsGiven, u"слово" },
        { S::DoubleClick, u"сло\u0301во", Kind::Hit, u"СЛОВО", FormStep::WithoutStressMarks, u"слово" },
        { S::ReferenceLink, u"ckjdj", Kind::Hit, u"СЛОВО", FormStep::RussianLayout, u"слово" },
        { S::DBus, u"ckj\u0301dj", Kind::Hit, u"СЛОВО", FormStep::RussianLayoutWithoutStressMarks, u"слово" },
        { S::CommandLine, u"щавель", Kind::Miss },
        { S::DoubleClick, u" \t", Kind::Refused },
        { S::DBus, u"", Kind::Refused },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const LookupResult r = lookup_.Look(*dict_, text, c.source);
        SCOPED_TRACE(text.toStdString() + " from source " + std::to_string(int(c.source)));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.source, c.source);
        // Nothing near: the words of the dictionary are all far from the misses here.
        EXPECT_TRUE(r.suggestions.isEmpty()) << r.suggestions.join(u',').toStdString();
        if (c.kind != Kind::Hit)
            continue;
        EXPECT_EQ(dict_->Headword(r.entry), QStringView(c.headword));
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.form, QString::fromUtf16(c.form));
    }
}

TEST_F(Lookup, HunspellFormsAreForClicksNotForTyping)
{
    if (!lookup_.Forms().HasHunspell())
        GTEST_SKIP() << "no Russian Hunspell dictionary";
    const LookupResult clicked = lookup_.Look(*dict_, u"словами", LookupSource::DoubleClick);
    ASSERT_TRUE(clicked.Found());
    EXPECT_EQ(dict_->Headword(clicked.entry), u"СЛОВО");
    EXPECT_EQ(clicked.step, FormStep::DictionaryForm);
    // This is словами on the Latin layout, so one step has to do two things: bring back the
    // Russian letters and then find the dictionary form слово.
    const LookupResult latin = lookup_.Look(*dict_, u"ckjdfvb", LookupSource::CommandLine);
    ASSERT_TRUE(latin.Found());
    EXPECT_EQ(latin.step, FormStep::RussianLayoutDictionaryForm);
}

TEST_F(Lookup, AMissCarriesTheTextAskedAndAClickOnlyAsMuchAsItLooksUp)
{
    const LookupResult miss = lookup_.Look(*dict_, u"  щавель ", LookupSource::ReferenceLink);
    EXPECT_EQ(miss.kind, Kind::Miss);
    EXPECT_EQ(miss.asked, QStringLiteral("щавель"));
    // A miss has -1 for its entry, so check the kind before using the entry as a number.
    EXPECT_EQ(miss.entry, -1);

    // A selection longer than a double-click looks up is refused; the command line has no limit.
    const QString overlong(131, u'щ');
    // One code unit over the 130 a double-click takes. Refused and Miss are separate outcomes: the
    // same text is refused as a click and is an ordinary miss from the command line.
    EXPECT_TRUE(lookup_.Look(*dict_, overlong, LookupSource::DoubleClick).Refused());
    const LookupResult asked = lookup_.Look(*dict_, overlong, LookupSource::CommandLine);
    EXPECT_EQ(asked.kind, Kind::Miss);
    EXPECT_EQ(asked.asked, overlong);
}

TEST_F(Lookup, AMissOffersTheNearHeadwordsExceptWhileTypingOrFromTheList)
{
    using S = LookupSource;
    struct MissCase {
        LookupSource source;
        const char16_t* text;
        Kind kind;
        const char16_t* first; // the first suggestion, or none
    };
    // The near misses differ from a headword in small ways: слво lacks a letter, сдово has one
    // replaced, and the form of статья has one letter more than СТАТЬ and a stress mark besides.
    const MissCase cases[] = {
        { S::DoubleClick, u"слво", Kind::Miss, u"СЛОВО" },
        { S::ReferenceLink, u"СЛВО", Kind::Miss, u"СЛОВО" },
        { S::DBus, u"  сдово ", Kind::Miss, u"СЛОВО" },
        { S::Entered, u"стать́я", Kind::Miss, u"СТАТЬ" },
        { S::CommandLine, u"ckdj", Kind::Miss, u"СЛОВО" }, // слво on the Latin layout
        // Typing misses at every key: it never pays for suggestions. A list row is a headword.
        { S::Typed, u"слво", Kind::Miss, nullptr },
        { S::List, u"слво", Kind::Miss, nullptr },
        // A hit is the same as ever, however near other headwords are.
        { S::DoubleClick, u"слово", Kind::Hit, nullptr },
        { S::CommandLine, u"СЛОВАРЬ", Kind::Hit, nullptr },
    };
    for (const MissCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString() + " from source " + std::to_string(int(c.source)));
        const LookupResult r = lookup_.Look(*dict_, text, c.source);
        EXPECT_EQ(r.kind, c.kind);
        if (!c.first) {
            EXPECT_TRUE(r.suggestions.isEmpty()) << r.suggestions.join(u',').toStdString();
            continue;
        }
        ASSERT_FALSE(r.suggestions.isEmpty());
        EXPECT_EQ(r.suggestions.first(), QString::fromUtf16(c.first));
        EXPECT_LE(r.suggestions.size(), 10);
        // removeDuplicates returns how many strings it removed, so 0 means all are distinct. It
        // changes the list, hence the copy.
        EXPECT_EQ(QStringList(r.suggestions).removeDuplicates(), 0);
    }
}

// One service is asked for the same word in one dictionary, in another, and in the first again.
// Whatever it keeps for suggestions must follow the dictionary passed in: if words of the first
// were still used in the second call, СЛОВО would turn up there instead of СЛОН.
TEST_F(Lookup, AnotherDictionaryGetsSuggestionsFromItsOwnWords)
{
    ASSERT_EQ(lookup_.Look(*dict_, u"слво", LookupSource::DoubleClick).suggestions.value(0), u"СЛОВО");
    const test::TempDictionary otherFiles({ { QStringLiteral("СЛОН"), QStringLiteral("СЛОН — статья.") } }, true);
    const auto other = test::OpenDictionary(otherFiles.Root());
    EXPECT_EQ(
        lookup_.Look(*other, u"слво", LookupSource::DoubleClick).suggestions, QStringList { QStringLiteral("СЛОН") });
    EXPECT_EQ(lookup_.Look(*dict_, u"слво", LookupSource::DoubleClick).suggestions.value(0), u"СЛОВО");
}

TEST_F(Lookup, ShowGivesTheComposedPageOfTheEntry)
{
    // Show is called on the class, with no lookup before it: the dictionary and the entry number
    // are all it needs.
    const EntryPage shown = LookupService::Show(*dict_, 2);
    EXPECT_EQ(shown.headword, QStringLiteral("СЛОВО"));
    EXPECT_EQ(shown.article, QStringLiteral("СЛОВО — статья."));
    EXPECT_EQ(shown.page, ComposeArticlePage(shown.article, shown.headword));
}

TEST(LookupWithoutHunspell, StressAndLayoutStillFindTheEntry)
{
    const test::TempDictionary files(Entries());
    const auto dict = test::OpenDictionary(files.Root(), false);
    QTemporaryDir noDictionary;
    // The word forms are pointed at an empty folder, which is declared first and so outlives the
    // service. Without Hunspell словами stays a miss, while removing a stress mark needs no
    // dictionary of forms and still works.
    LookupService lookup(std::make_unique<WordForms>(noDictionary.path()));
    EXPECT_EQ(lookup.Look(*dict, u"сло\u0301во", LookupSource::DoubleClick).step, FormStep::WithoutStressMarks);
    EXPECT_EQ(lookup.Look(*dict, u"словами", LookupSource::DoubleClick).kind, Kind::Miss);
}

} // namespace
} // namespace brev
