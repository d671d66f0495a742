#include "wordforms/WordForms.h"

#include "support/TempDictionary.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brev {
namespace {

using test::Entry;
using test::TempDictionary;

// Headwords in the word list's order; СТАЛЬНОЙ and МОСТОВАЯ only begin with a dictionary form.
std::vector<Entry> Entries()
{
    std::vector<Entry> entries;
    for (const char16_t* headword :
        { u"БЕЖАТЬ", u"БЕЛЫЙ", u"КРАСИВЫЙ", u"МОСТОВАЯ", u"СЛОВАРЬ", u"СЛОВО", u"СТАЛЬНОЙ", u"СТАТЬ" }) {
        const QString h = QString::fromUtf16(headword);
        entries.push_back({ h, h + QStringLiteral(" — статья.") });
    }
    return entries;
}

struct FindCase {
    const char16_t* text;
    const char16_t* headword; // empty: nothing is found
    const char16_t* form; // the text the entry was found by
};

// Each case runs on a dictionary with and without a letter index.
class WordFormsFind : public ::testing::TestWithParam<bool> {
protected:
    void ExpectEach(WordForms& forms, std::initializer_list<FindCase> cases)
    {
        const auto d = test::OpenDictionary(files.Root(), false);
        for (const FindCase& c : cases) {
            const QString text = QString::fromUtf16(c.text);
            const std::optional<WordForms::Match> match = forms.Find(*d, text);
            if (QStringView(c.headword).isEmpty()) {
                EXPECT_FALSE(match) << text.toStdString() << " found "
                                    << d->Headword(match->index).toString().toStdString();
                continue;
            }
            ASSERT_TRUE(match) << text.toStdString();
            EXPECT_EQ(d->Headword(match->index), QStringView(c.headword)) << text.toStdString();
            EXPECT_EQ(match->form, QString::fromUtf16(c.form)) << text.toStdString();
        }
    }

    TempDictionary files { Entries(), GetParam() };
};

// Typographic apostrophes and hyphens in headwords are found by the ASCII ones, and the reverse.
TEST(WordFormsTypography, ApostrophesAndHyphensEitherWay)
{
    std::vector<Entry> entries;
    for (const char16_t* headword : { u"AUJOURD\u2019HUI", u"BOOK\u2010KEEPER", u"E-MAIL", u"ROCK'N'ROLL" })
        entries.push_back({ QString::fromUtf16(headword), QString::fromUtf16(headword) + QStringLiteral(" x") });
    const TempDictionary files(entries, false);
    const auto d = test::OpenDictionary(files.Root(), false);
    WordForms forms(QStringLiteral("/nonexistent"));
    const FindCase cases[] = {
        { u"aujourd'hui", u"AUJOURD\u2019HUI", u"aujourd\u2019hui" },
        { u"aujourd\u02BChui", u"AUJOURD\u2019HUI", u"aujourd\u2019hui" },
        { u"book-keeper", u"BOOK\u2010KEEPER", u"book\u2010keeper" },
        { u"e\u2010mail", u"E-MAIL", u"e-mail" },
        { u"rock\u2019n\u2019roll", u"ROCK'N'ROLL", u"rock'n'roll" },
        { u"aujourd hui", u"", u"" },
    };
    for (const FindCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const std::optional<WordForms::Match> match = forms.Find(*d, text);
        if (QStringView(c.headword).isEmpty()) {
            EXPECT_FALSE(match) << text.toStdString();
            continue;
        }
        ASSERT_TRUE(match) << text.toStdString();
        EXPECT_EQ(d->Headword(match->index), QStringView(c.headword)) << text.toStdString();
        EXPECT_EQ(match->form, QString::fromUtf16(c.form)) << text.toStdString();
    }
}

TEST_P(WordFormsFind, FindsTheEntryAReaderMeant)
{
    WordForms forms;
    ExpectEach(forms,
        {
            // What the plain search finds stands, even where a dictionary form would find another.
            { u" слово ", u"СЛОВО", u"слово" },
            { u"слова", u"СЛОВАРЬ", u"слова" },
            // Inflected nouns, verbs and adjectives.
            { u"словами", u"СЛОВО", u"слово" },
            { u"Словами", u"СЛОВО", u"слово" },
            { u"бежала", u"БЕЖАТЬ", u"бежать" },
            { u"красивого", u"КРАСИВЫЙ", u"красивый" },
            { u"БЕЛОГО", u"БЕЛЫЙ", u"белый" },
            // Stressed text.
            { u"сло\u0301во", u"СЛОВО", u"слово" },
            { u"сло'во", u"СЛОВО", u"слово" },
            { u"слова\u0301ми", u"СЛОВО", u"слово" },
            // The Latin layout still active.
            { u"ckjdj", u"СЛОВО", u"слово" },
            { u",tksq", u"БЕЛЫЙ", u"белый" },
            { u"ckjdfvb", u"СЛОВО", u"слово" },
            // A whole headword wins over one that only begins with the form: стали is a form of
            // сталь (СТАЛЬНОЙ) and of стать (СТАТЬ); мостами has only МОСТОВАЯ.
            { u"стали", u"СТАТЬ", u"стать" },
            { u"мостами", u"МОСТОВАЯ", u"мост" },
            // Nothing finds these.
            { u"щавель", u"", u"" },
            { u"qqq", u"", u"" },
            { u"'", u"", u"" },
            { u"  ", u"", u"" },
            { u"", u"", u"" },
        });
}

TEST_P(WordFormsFind, WithoutHunspellStressAndLayoutStillWork)
{
    QTemporaryDir noDictionary;
    WordForms forms(noDictionary.path());
    EXPECT_FALSE(forms.HasHunspell());
    ExpectEach(forms,
        {
            { u"слово", u"СЛОВО", u"слово" },
            { u"сло\u0301во", u"СЛОВО", u"слово" },
            { u"ckjdj", u"СЛОВО", u"слово" },
            { u",tksq", u"БЕЛЫЙ", u"белый" },
            { u"словами", u"", u"" },
            { u"ckjdfvb", u"", u"" },
        });
}

INSTANTIATE_TEST_SUITE_P(WordForms, WordFormsFind, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Indexed" : "Unindexed"); });

TEST(WordForms, LoadsHunspellOnlyWhenAFormIsNeeded)
{
    const TempDictionary files(Entries());
    const auto d = test::OpenDictionary(files.Root(), false);
    WordForms forms;
    for (const char16_t* text : { u"слово", u"сло\u0301во", u"ckjdj", u"" }) {
        (void)forms.Find(*d, text);
        EXPECT_FALSE(forms.HunspellLookedFor()) << QString::fromUtf16(text).toStdString();
    }
    ASSERT_TRUE(forms.Find(*d, u"словами"));
    EXPECT_TRUE(forms.HunspellLookedFor());
    EXPECT_TRUE(forms.HasHunspell());
}

TEST(WordForms, TypingOnlyReadsTheKeysOnTheRussianLayout)
{
    const TempDictionary files(Entries(), true);
    const auto d = test::OpenDictionary(files.Root(), false);
    const struct {
        const char16_t* text;
        const char16_t* headword;
    } cases[] = {
        { u"ckjdj", u"СЛОВО" },
        { u"Ckjdj", u"СЛОВО" },
        { u"ckj", u"СЛОВАРЬ" }, // a beginning, as typing finds it
        { u"слова", u"СЛОВАРЬ" },
        { u"ckjdfvb", u"" }, // no dictionary forms while typing
        { u"сло\u0301во", u"" }, // nor stress marks
        { u"слjdj", u"" }, // a Cyrillic letter: typed on the Russian layout
        { u"123", u"" },
        { u"", u"" },
    };
    for (const auto& c : cases) {
        const std::optional<WordForms::Match> found = WordForms::FindTyped(*d, c.text);
        EXPECT_EQ(found ? d->Headword(found->index).toString() : QString(), QString::fromUtf16(c.headword))
            << QString::fromUtf16(c.text).toStdString();
    }
}

} // namespace
} // namespace brev
