/*
 * Drives a Viewer over temporary dictionaries through its whole life: before opening, through the
 * two opening steps, in use, and after Close. BeginOpening reads the letter index and looks for
 * the files, and only when it answers true does FinishOpening load the word list and open the
 * article file. One parameterized test damages a dictionary file and checks which step complains;
 * another selects, records and looks up an entry with and without a letter index.
 */
#include "ui/Viewer.h"

#include "dictionary/ArticlePage.h"
#include "dictionary/Exceptions.h"
#include "support/TempDictionary.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace brev::ui {
namespace {

using test::Entry;
using test::TempDictionary;

std::vector<Entry> Entries(int count)
{
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        // The letter moves on by one every 200 entries from А, and the number is padded to four
        // digits, so the list is already in ascending order. Entry 700 has 700 / 200 = 3, which
        // gives Г and the headword Г0700.
        const QString headword = QChar(0x0410 + i / 200) + QString::number(i).rightJustified(4, u'0');
        entries.push_back({ headword, headword + QStringLiteral(" — статья номер ") + QString::number(i) });
    }
    return entries;
}

// The message a step raises, or an empty text when it raises none.
QString ErrorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Exception& e) {
        // An exception without text gets a substitute, because callers take an empty result to
        // mean that nothing was raised.
        return e.Message().isEmpty() ? QStringLiteral("(no message)") : e.Message();
    }
    return {};
}

// An empty error text means that the step must raise nothing. When beginError is set, the later
// fields are not checked, since the test stops there.
struct OpeningCase {
    const char* name;
    std::function<void(const TempDictionary&)> spoil;
    QString beginError; // the start of what BeginOpening raises
    bool found; // BeginOpening's answer when it raises nothing
    QString finishError; // the start of what FinishOpening raises
    qint32 listed; // the entries in place after the steps
};

class ViewerOpening : public ::testing::TestWithParam<OpeningCase> { };

// Each step raises its own error, in the order start-up takes them; the word list stays in place
// when only the article file fails.
TEST_P(ViewerOpening, EachStepRaisesItsOwnError)
{
    const OpeningCase& c = GetParam();
    const TempDictionary dict(Entries(5), true);
    // The damage is done before the Viewer exists, so opening meets the files as they are left
    // here.
    c.spoil(dict);
    Viewer viewer;
    bool found = false;
    const QString began = ErrorOf([&] { found = viewer.BeginOpening(dict.Root()); });
    // Every text starts with an empty one, so startsWith alone would accept an unexpected error
    // where none is due. Comparing the two isEmpty answers closes that gap.
    EXPECT_TRUE(began.startsWith(c.beginError) && began.isEmpty() == c.beginError.isEmpty()) << began.toStdString();
    if (!began.isEmpty())
        return;
    EXPECT_EQ(found, c.found);
    if (!found) {
        EXPECT_TRUE(viewer.IndexedMode()) << "the letter index is read before the files are looked for";
        EXPECT_EQ(viewer.Count(), 0);
        return;
    }
    const QString finished = ErrorOf([&] { viewer.FinishOpening(); });
    EXPECT_TRUE(finished.startsWith(c.finishError) && finished.isEmpty() == c.finishError.isEmpty())
        << finished.toStdString();
    EXPECT_EQ(viewer.Count(), c.listed);
    // The article file is open exactly when the second step raised nothing, also when the word
    // list did load, as in EmptyArticleFile with its 5 entries.
    EXPECT_EQ(viewer.ArticleFileOpen(), finished.isEmpty());
}

// A missing file is no error but a false answer from BeginOpening, while a file that exists and
// cannot be used raises in FinishOpening. Only the short letter index makes the first step raise.
INSTANTIATE_TEST_SUITE_P(Viewer, ViewerOpening,
    ::testing::Values(OpeningCase { "Whole", [](const TempDictionary&) {}, {}, true, {}, 5 },
        OpeningCase { "NoWordList",
            [](const TempDictionary& d) { QFile::remove(d.Path(QStringLiteral("brev/brev.ogl"))); }, {}, false, {}, 0 },
        OpeningCase { "NoArticles",
            [](const TempDictionary& d) { QFile::remove(d.Path(QStringLiteral("brev/brev.uvs"))); }, {}, false, {}, 0 },
        OpeningCase { "ShortLetterIndex",
            [](const TempDictionary& d) { d.WriteFile(QStringLiteral("brev/brev.dvc"), QByteArray(100, '\0')); },
            QStringLiteral("Read beyond end of file"), false, {}, 0 },
        OpeningCase { "EmptyArticleFile",
            [](const TempDictionary& d) { d.WriteFile(QStringLiteral("brev/brev.uvs"), QByteArray()); }, {}, true,
            QStringLiteral("Объект отображения не создан"), 5 },
        OpeningCase { "WordListNotARegularFile",
            [](const TempDictionary& d) {
                const QString path = d.Path(QStringLiteral("brev/brev.ogl"));
                // mkfifo fails on a path that exists, so the real list is removed first. The pipe
                // left in its place is found by BeginOpening and refused by FinishOpening.
                QFile::remove(path);
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            },
            {}, true, QStringLiteral("Cannot open file"), 0 },
        OpeningCase { "EmptyWordList",
            [](const TempDictionary& d) { d.WriteFile(QStringLiteral("brev/brev.ogl"), QByteArray("\xEF\xBB\xBF")); },
            {}, true, QStringLiteral("Список слов словаря пуст: "), 0 }),
    [](const ::testing::TestParamInfo<OpeningCase>& info) { return std::string(info.param.name); });

// The parameter says whether the dictionary is made with a letter index.
class ViewerRows : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(viewer_.BeginOpening(dict_.Root()));
        viewer_.FinishOpening();
    }

    // Declared before viewer_, so the files are made first and outlive the viewer that has them
    // open.
    TempDictionary dict_ { Entries(1000), GetParam() };
    Viewer viewer_;
};

TEST_P(ViewerRows, ARowStandsForItsEntryAndSelectingItMakesItCurrent)
{
    EXPECT_EQ(viewer_.IndexedMode(), GetParam());
    const qint32 target = 700;
    // Without an index a row number is the entry number. With one, the rows cover only a window of
    // the list: here 700 rows from entry 300 on, so entry 700 stands in row 700 - 300 = 400.
    const qint32 row = GetParam() ? viewer_.MoveRowsTo(target).WindowTargetRow() : target;
    EXPECT_EQ(viewer_.EntryOfRow(row), target);
    if (GetParam()) {
        EXPECT_EQ(viewer_.Rows().RowCount(), 700);
        EXPECT_EQ(viewer_.EntryOfRow(0), 300);
    }
    const EntryPage shown = viewer_.SelectRow(row);
    // An entry's text depends only on its number, so the last of 701 generated entries equals
    // entry 700 of the dictionary.
    EXPECT_EQ(viewer_.CurrentHeadword(), Entries(701).back().headword);
    EXPECT_EQ(shown.page, ComposeArticlePage(Entries(701).back().article, viewer_.CurrentHeadword()));
    // The history records the current headword, as the word list spells it.
    viewer_.AddToHistory();
    EXPECT_EQ(viewer_.LookupHistory().Entries(), QStringList { QStringLiteral("Г0700") });

    // The search box's typing goes through the same lookups.
    const LookupResult typed = viewer_.Look(QStringLiteral("г07"), LookupSource::Typed);
    ASSERT_TRUE(typed.Found());
    EXPECT_EQ(viewer_.Headword(typed.entry), QStringLiteral("Г0700"));

    viewer_.Close();
    EXPECT_EQ(viewer_.Count(), 0);
    EXPECT_FALSE(viewer_.ArticleFileOpen());
}

INSTANTIATE_TEST_SUITE_P(Viewer, ViewerRows, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Indexed" : "Unindexed"); });

TEST(Viewer, BeforeStartUpNothingIsFoundAndNothingIsOpen)
{
    Viewer viewer;
    EXPECT_EQ(viewer.Count(), 0);
    EXPECT_FALSE(viewer.ArticleFileOpen());
    // A lookup with no dictionary open is an ordinary miss and raises nothing.
    EXPECT_EQ(viewer.Look(QStringLiteral("а"), LookupSource::Typed).kind, LookupResult::Kind::Miss);
    EXPECT_EQ(viewer.ClearOnSelect, 1);
    EXPECT_FALSE(viewer.FormShown());
    // Before start-up the history is empty, and nothing would save it.
    EXPECT_EQ(viewer.LookupHistory().Entries(), QStringList());
    EXPECT_FALSE(viewer.LookupHistory().Loaded());
}

} // namespace
} // namespace brev::ui
