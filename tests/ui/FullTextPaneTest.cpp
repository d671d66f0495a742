// Search in the articles' text from the main window: the button beside «?» and Ctrl+Shift+F, the
// results page and its links, the index offered, built and cancelled, and an index that cannot
// be read.
#include "ui/FullTextPane.h"
#include "ui/ReadingComfort.h"

#include "dictionary/PageLinks.h"
#include "fulltext/FullTextIndex.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "MainFormFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace brev::ui {
namespace {

class FullTextPaneTest : public uitest::MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        SetQuestionSink([this](const MessageBoxRequest& request) {
            questions.append(request.text);
            return answer;
        });
    }

    void TearDown() override
    {
        MainFormFixture::TearDown();
        SetQuestionSink({});
    }

    // The sample's files in a folder of the test's own, with an index made of them when asked.
    void UseSample(bool withIndex)
    {
        ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("brev")));
        for (const char* name : { "brev/brev.ogl", "brev/brev.uvs", "brev/brev.dvc" }) {
            const QString relative = QString::fromLatin1(name);
            ASSERT_TRUE(QFile::copy(QStringLiteral(BREV_SAMPLE_DIR "/") + relative, folder_.filePath(relative)));
        }
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
        if (withIndex)
            WriteFullTextIndex(QStringLiteral("brev"));
    }

    void Start()
    {
        ShowForm();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(form->FormShown()) << messages.join(u'\n').toStdString();
        Button = form->findChild<QToolButton*>(QStringLiteral("SpeedButtonFullText"));
        Pane = form->findChild<FullTextPane*>(QStringLiteral("FullTextPane"));
        ASSERT_TRUE(Button && Pane);
    }

    QString BodyText() { return RunJs(QStringLiteral("document.body ? document.body.innerText : ''")).toString(); }

    // Waits for the results page and gives its headword links' texts, in order.
    QStringList Results()
    {
        if (!uitest::WaitUntil([&] { return Emb->PageReady() && BodyText().startsWith(u"Поиск по статьям"); }))
            return { QStringLiteral("<no results page>") };
        return RunJs(QStringLiteral("Array.from(document.querySelectorAll('a[href^=\"brev-lookup:\"]'))"
                                    ".map(function(a){return a.textContent;})"))
            .toStringList();
    }

    // The words the page shows in bold inside snippets.
    QStringList Highlighted()
    {
        return RunJs(QStringLiteral("Array.from(document.querySelectorAll('p[id] b'))"
                                    ".map(function(b){return b.textContent;})"))
            .toStringList();
    }

    // A left click on the first element the selector finds.
    void Click(const QString& selector)
    {
        const QVariantList at
            = RunJs(QStringLiteral("(function(){var e=document.querySelector('%1');if(!e)return [];"
                                   "e.scrollIntoView({block:'center'});var b=e.getBoundingClientRect();"
                                   "return [b.left+b.width/2,b.top+b.height/2];})()")
                        .arg(selector))
                  .toList();
        ASSERT_EQ(at.size(), 2) << "nothing on the page matches " << selector.toStdString();
        const QPoint point(int(at[0].toDouble()), int(at[1].toDouble()));
        QWidget* target = uitest::RenderWidgetOf(Emb);
        QTest::mouseMove(target, point);
        QTest::mouseClick(target, Qt::LeftButton, {}, point);
    }

    void SearchWithButton(const QString& text)
    {
        ComboBox1->SetText(text);
        QTest::mouseClick(Button, Qt::LeftButton);
    }

    QStringList FolderFiles() const
    {
        return QDir(folder_.filePath(QStringLiteral("brev"))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Alt+Left or Alt+Right, as the window system delivers it, so the window's shortcuts see it.
    void Walk(Qt::Key key)
    {
        // The shortcuts answer in the active window only; the index's progress dialog takes that away.
        if (QApplication::activeWindow() != form.get()) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        }
        QTest::keyClick(form->windowHandle(), key, Qt::AltModifier);
        QApplication::processEvents();
    }

    const Navigation& Steps() const
    {
        return form->findChild<ReadingComfort*>(QStringLiteral("ReadingComfort"))->History();
    }

    QProgressDialog* Progress() const { return form->findChild<QProgressDialog*>(QStringLiteral("FullTextProgress")); }

    QTemporaryDir folder_;
    QToolButton* Button = nullptr;
    FullTextPane* Pane = nullptr;
    QStringList questions;
    bool answer = false;
};

TEST_F(FullTextPaneTest, TheButtonSitsBesideHelpAndTheWindowKeepsItsSize)
{
    UseSample(true);
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(form->size(), QSize(TForm1::DesignedClientWidth, TForm1::DesignedClientHeight));
    const QRect help = SpeedButtonHelp->geometry();
    const QRect button = Button->geometry();
    EXPECT_EQ(button.size(), help.size());
    EXPECT_EQ(button.top(), help.top());
    EXPECT_EQ(button.right() + 3, help.left());
    EXPECT_LE(ComboBox1->geometry().right() + 1 + 7, button.left());
    EXPECT_FALSE(Button->toolTip().isEmpty());
}

TEST_F(FullTextPaneTest, TheButtonAndCtrlShiftFSearchTheArticlesForTheBoxText)
{
    UseSample(true);
    ASSERT_NO_FATAL_FAILURE(Start());
    const qint32 row = StringGrid1->Row();

    // Typed, then the button: every form of the word counts, the headword's own article first.
    Type(QStringLiteral("лошадь"));
    const QString shown = ShownHeadword();
    QTest::mouseClick(Button, Qt::LeftButton);
    QStringList found = Results();
    ASSERT_EQ(found.size(), 5) << found.join(u' ').toStdString();
    EXPECT_EQ(found.value(0), QStringLiteral("ЛОШАДЬ"));
    for (const char* h : { "КОНЮХ", "ТАБУН", "ТЕЛЕГА", "ПОДКОВА" })
        EXPECT_TRUE(found.contains(QString::fromUtf8(h))) << h;
    EXPECT_TRUE(BodyText().contains(QStringLiteral("Найдено статей: 5")));
    EXPECT_TRUE(Highlighted().contains(QStringLiteral("лошадьми"))) << Highlighted().join(u' ').toStdString();
    // The box and the list are as the search left them.
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("лошадь"));
    EXPECT_NE(StringGrid1->Row(), row);
    EXPECT_EQ(StringGrid1->Cells(StringGrid1->Row()), shown.toUpper());
    EXPECT_TRUE(Pane->PageOnShow());

    struct Case {
        QString text;
        QStringList has;
        QStringList hasNot;
        QString highlighted;
    };
    const Case cases[] = {
        { QStringLiteral("ёж"), { "ЕЖ", "ИГЛА" }, {}, QStringLiteral("ежа") },
        { QStringLiteral("\"железная дорога\""), { "ВОКЗАЛ", "РЕЛЬСЫ" }, { "ШЛАГБАУМ" }, QString() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Pressed as a reader presses it, Ctrl, then Shift, which empties the box, then F.
        ComboBox1->SetText(c.text);
        ComboBox1->setFocus();
        QTest::keyClick(ComboBox1->lineEdit(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(ComboBox1->Text(), c.text);
        ASSERT_TRUE(uitest::WaitUntil([&] { return BodyText().contains(c.text); }));
        found = Results();
        for (const QString& h : c.has)
            EXPECT_TRUE(found.contains(h)) << h.toStdString();
        for (const QString& h : c.hasNot)
            EXPECT_FALSE(found.contains(h)) << h.toStdString();
        if (!c.highlighted.isEmpty()) {
            EXPECT_TRUE(Highlighted().contains(c.highlighted)) << Highlighted().join(u' ').toStdString();
        }
    }

    SearchWithButton(QStringLiteral("крокодил"));
    EXPECT_TRUE(uitest::WaitUntil([&] { return BodyText().contains(QStringLiteral("Ничего не найдено.")); }));
    // A blank box asks for nothing: the page stays.
    SearchWithButton(QStringLiteral("   "));
    QTest::qWait(200);
    EXPECT_TRUE(BodyText().contains(QStringLiteral("крокодил")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(FullTextPaneTest, AResultShowsItsArticleAndAnOrdinarySelectionLeavesThePage)
{
    UseSample(true);
    ASSERT_NO_FATAL_FAILURE(Start());
    SearchWithButton(QStringLiteral("лошадь"));
    ASSERT_EQ(Results().value(0), QStringLiteral("ЛОШАДЬ"));

    // Another article's headword.
    Click(QStringLiteral("a[href=\"%1\"]").arg(LookupLink(QStringLiteral("конюх"))));
    ASSERT_TRUE(uitest::WaitUntil([&] { return !Pane->PageOnShow(); }));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("конюх"));
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("конюх"));
    EXPECT_EQ(StringGrid1->Cells(StringGrid1->Row()), QStringLiteral("КОНЮХ"));

    // The headword of the row that is current already.
    ComboBox1->SetText(QStringLiteral("конюх"));
    QTest::mouseClick(Button, Qt::LeftButton);
    ASSERT_TRUE(Results().contains(QStringLiteral("КОНЮХ")));
    Click(QStringLiteral("a[href=\"%1\"]").arg(LookupLink(QStringLiteral("конюх"))));
    ASSERT_TRUE(uitest::WaitUntil([&] { return !Pane->PageOnShow(); }));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("конюх"));

    // Typing in the box.
    SearchWithButton(QStringLiteral("лошадь"));
    ASSERT_FALSE(Results().isEmpty());
    QTest::keyClick(ComboBox1->lineEdit(), Qt::Key_Shift);
    Type(QStringLiteral("еж"));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("ёж"));
    EXPECT_FALSE(Pane->PageOnShow());
}

// Back and forward walk a results page as a browser walks pages: it is a step between the article
// it was searched from and the result clicked on it, and walking onto it shows it again without
// touching the search box, the list or the history.
TEST_F(FullTextPaneTest, BackAndForwardWalkTheResultsPageAsAStep)
{
    UseSample(true);
    ASSERT_NO_FATAL_FAILURE(Start());
    const auto selected = [&] { return StringGrid1->Cells(StringGrid1->Row()); };

    Type(QStringLiteral("лошадь"));
    ASSERT_EQ(ShownHeadword(), QStringLiteral("лошадь"));
    QTest::mouseClick(Button, Qt::LeftButton);
    ASSERT_EQ(Results().value(0), QStringLiteral("ЛОШАДЬ"));
    // The same search again is no new step.
    QTest::mouseClick(Button, Qt::LeftButton);
    ASSERT_EQ(Results().value(0), QStringLiteral("ЛОШАДЬ"));
    Click(QStringLiteral("a[href=\"%1\"]").arg(LookupLink(QStringLiteral("конюх"))));
    ASSERT_TRUE(uitest::WaitUntil([&] { return !Pane->PageOnShow(); }));
    ASSERT_EQ(ShownHeadword(), QStringLiteral("конюх"));
    const std::vector<Navigation::Step> steps = Steps().Steps();
    ASSERT_GE(steps.size(), 3U);
    EXPECT_EQ(steps[steps.size() - 2], Navigation::Step::Results(QStringLiteral("лошадь")));
    const QStringList history = ComboBox1->Items();

    // Back onto the results page: the query's first results, the box and the list as they were.
    const QString box = ComboBox1->Text();
    Walk(Qt::Key_Left);
    const QStringList found = Results();
    EXPECT_EQ(found.value(0), QStringLiteral("ЛОШАДЬ"));
    EXPECT_TRUE(found.contains(QStringLiteral("КОНЮХ"))) << found.join(u' ').toStdString();
    EXPECT_TRUE(BodyText().startsWith(QStringLiteral("Поиск по статьям: лошадь"))) << BodyText().toStdString();
    EXPECT_TRUE(Pane->PageOnShow());
    EXPECT_EQ(ComboBox1->Text(), box);
    EXPECT_EQ(selected(), QStringLiteral("КОНЮХ"));

    // Back again: the article the search was made from, though its row may be the current one.
    Walk(Qt::Key_Left);
    ASSERT_TRUE(uitest::WaitUntil([&] { return !Pane->PageOnShow(); }));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("лошадь"));
    EXPECT_EQ(selected(), QStringLiteral("ЛОШАДЬ"));

    // Forward twice: the results page, then the result's article.
    const QString boxBefore = ComboBox1->Text();
    Walk(Qt::Key_Right);
    EXPECT_EQ(Results().value(0), QStringLiteral("ЛОШАДЬ"));
    EXPECT_EQ(ComboBox1->Text(), boxBefore);
    EXPECT_EQ(selected(), QStringLiteral("ЛОШАДЬ"));
    Walk(Qt::Key_Right);
    ASSERT_TRUE(uitest::WaitUntil([&] { return !Pane->PageOnShow(); }));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("конюх"));
    EXPECT_EQ(selected(), QStringLiteral("КОНЮХ"));

    // The walk recorded nothing and left the history as it was.
    EXPECT_EQ(Steps().Steps(), steps);
    EXPECT_FALSE(Steps().CanGoForward());
    EXPECT_EQ(ComboBox1->Items(), history);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(questions.isEmpty());
}

// Going back from a results page to the article it was searched from, whose row is still the
// current one, shows that article, whether the list holds every headword or a window of them.
TEST_F(FullTextPaneTest, BackFromTheResultsPageShowsTheArticleOfTheCurrentRow)
{
    const std::vector<test::Entry> entries = {
        { QStringLiteral("АЗБУКА"), QStringLiteral("АЗБУКА буквы по порядку.") },
        { QStringLiteral("КОНЮХ"), QStringLiteral("КОНЮХ тот, кто ходит за лошадьми.") },
        { QStringLiteral("ЛОШАДЬ"), QStringLiteral("ЛОШАДЬ домашнее животное.") },
    };
    for (const bool indexed : { false, true }) {
        SCOPED_TRACE(indexed ? "a window of the list" : "the whole list");
        form.reset();
        MakeDictionary(entries, indexed);
        WriteFullTextIndex(QStringLiteral("brev"));
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_EQ(form->IndexedMode(), indexed);
        Type(QStringLiteral("лошадь"));
        ASSERT_EQ(ShownHeadword(), QStringLiteral("ЛОШАДЬ"));
        QTest::mouseClick(Button, Qt::LeftButton);
        ASSERT_TRUE(Results().contains(QStringLiteral("КОНЮХ")));
        Walk(Qt::Key_Left);
        EXPECT_TRUE(uitest::WaitUntil([&] { return !Pane->PageOnShow(); }));
        EXPECT_EQ(ShownHeadword(), QStringLiteral("ЛОШАДЬ"));
        EXPECT_EQ(StringGrid1->Cells(StringGrid1->Row()), QStringLiteral("ЛОШАДЬ"));
        Walk(Qt::Key_Right);
        EXPECT_TRUE(Results().contains(QStringLiteral("КОНЮХ")));
    }
}

// A results page whose index has been damaged since is offered a new index when walked onto, as
// the search is; the walk goes on past it, and the page the new index shows is the same step.
TEST_F(FullTextPaneTest, AResultsPageWalkedOntoWithADamagedIndexOffersANewOne)
{
    UseSample(true);
    ASSERT_NO_FATAL_FAILURE(Start());
    Type(QStringLiteral("лошадь"));
    ASSERT_EQ(ShownHeadword(), QStringLiteral("лошадь"));
    QTest::mouseClick(Button, Qt::LeftButton);
    ASSERT_EQ(Results().value(0), QStringLiteral("ЛОШАДЬ"));
    Click(QStringLiteral("a[href=\"%1\"]").arg(LookupLink(QStringLiteral("конюх"))));
    ASSERT_TRUE(uitest::WaitUntil([&] { return !Pane->PageOnShow(); }));
    ASSERT_EQ(ShownHeadword(), QStringLiteral("конюх"));
    const std::vector<Navigation::Step> steps = Steps().Steps();
    // Overwritten in place: the open index reads the damage on its next query.
    {
        QFile index(QStringLiteral("brev/brev.fts"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write(QByteArray(5000, 'x'));
    }

    answer = false;
    ASSERT_NO_FATAL_FAILURE(Walk(Qt::Key_Left));
    EXPECT_EQ(questions, QStringList { FullTextPane::UnreadableText() });
    EXPECT_FALSE(Pane->PageOnShow());
    EXPECT_EQ(ShownHeadword(), QStringLiteral("конюх"));
    EXPECT_EQ(Steps().Steps(), steps);
    Walk(Qt::Key_Left);
    EXPECT_EQ(ShownHeadword(), QStringLiteral("лошадь"));
    EXPECT_EQ(StringGrid1->Cells(StringGrid1->Row()), QStringLiteral("ЛОШАДЬ"));

    // Accepted: the page comes once the index is rebuilt, still the step between the two articles.
    QSignalSpy ended(Pane, &FullTextPane::IndexingEnded);
    answer = true;
    Walk(Qt::Key_Right);
    EXPECT_EQ(questions.size(), 2);
    ASSERT_TRUE(ended.count() == 1 || ended.wait(30000));
    EXPECT_EQ(Results().value(0), QStringLiteral("ЛОШАДЬ"));
    EXPECT_EQ(Steps().Steps(), steps);
    Walk(Qt::Key_Right);
    ASSERT_TRUE(uitest::WaitUntil([&] { return !Pane->PageOnShow(); }));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("конюх"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(FullTextPaneTest, MoreResultsComeOnDemandBelowTheFirstHundred)
{
    std::vector<test::Entry> entries;
    for (int i = 0; i < 230; ++i)
        entries.push_back({ QStringLiteral("СЛОВО%1").arg(i, 3, 10, QChar(u'0')),
            QStringLiteral("СЛОВО%1 одно из многих слов с общей частью.").arg(i, 3, 10, QChar(u'0')) });
    MakeDictionary(entries, false);
    WriteFullTextIndex(QStringLiteral("brev"));
    ASSERT_NO_FATAL_FAILURE(Start());

    SearchWithButton(QStringLiteral("общая часть"));
    EXPECT_EQ(Results().size(), 100);
    EXPECT_TRUE(BodyText().contains(QStringLiteral("Найдено статей: 230")));
    Click(QStringLiteral("a[href^=\"brev-search:\"]"));
    ASSERT_TRUE(uitest::WaitUntil([&] { return Results().size() == 200; }));
    // The page opens where the new results begin.
    EXPECT_TRUE(uitest::WaitUntil([&] { return RunJs(QStringLiteral("window.scrollY")).toDouble() > 100; }, 5000));
    EXPECT_TRUE(RunJs(QStringLiteral("document.getElementById('r100') != null")).toBool());
    Click(QStringLiteral("a[href^=\"brev-search:\"]"));
    ASSERT_TRUE(uitest::WaitUntil([&] { return Results().size() == 230; }));
    EXPECT_FALSE(RunJs(QStringLiteral("document.querySelector('a[href^=\"brev-search:\"]') != null")).toBool());
    const QStringList all = Results();
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 230) << "a result shown twice";
}

TEST_F(FullTextPaneTest, AMissingIndexIsOfferedBuiltBesideAWorkingWindowAndCancelledWithoutATrace)
{
    // Long enough articles that indexing them takes a good part of a second: the test looks at
    // the window while the index is being built.
    const QString filler = QStringLiteral(" Дорога идёт полем, потом лесом, потом снова полем.").repeated(40);
    std::vector<test::Entry> entries;
    for (int i = 0; i < 6000; ++i)
        entries.push_back({ QStringLiteral("СЛОВО%1").arg(i, 4, 10, QChar(u'0')),
            QStringLiteral("СЛОВО%1 статья о том, как лошадь везёт телегу по дороге номер %1.")
                    .arg(i, 4, 10, QChar(u'0'))
                + filler });
    MakeDictionary(entries, false);
    const QStringList before = QDir(QStringLiteral("brev")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_NO_FATAL_FAILURE(Start());
    QSignalSpy ended(Pane, &FullTextPane::IndexingEnded);

    // Declined: nothing is built and nothing changes.
    answer = false;
    SearchWithButton(QStringLiteral("лошадь"));
    ASSERT_EQ(questions, QStringList { FullTextPane::OfferText() });
    EXPECT_FALSE(Pane->Indexing());
    EXPECT_EQ(Progress(), nullptr);

    // Accepted, then cancelled at once.
    answer = true;
    SearchWithButton(QStringLiteral("лошадь"));
    ASSERT_TRUE(Pane->Indexing());
    QProgressDialog* progress = Progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(progress->isModal()) << "the window goes on working";
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(ended.count() == 1 || ended.wait(30000));
    EXPECT_FALSE(ended.at(0).at(0).toBool());
    EXPECT_FALSE(Pane->Indexing());
    EXPECT_EQ(QDir(QStringLiteral("brev")).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(uitest::WaitUntil([&] { return Progress() == nullptr; }, 2000));

    // Accepted again and left to finish: the window answers lookups meanwhile, and the search
    // asked for runs when the index is in place.
    SearchWithButton(QStringLiteral("телега"));
    ASSERT_EQ(questions.size(), 3);
    ASSERT_TRUE(Pane->Indexing());
    progress = Progress();
    ASSERT_NE(progress, nullptr);
    // Every value the bar takes, however quickly the indexing runs past a poll.
    int maxValue = 0;
    QProgressBar* bar = progress->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    QObject::connect(
        bar, &QProgressBar::valueChanged, bar, [&maxValue](int value) { maxValue = qMax(maxValue, value); });
    QTest::keyClick(ComboBox1->lineEdit(), Qt::Key_Shift);
    Type(QStringLiteral("слово5"));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("СЛОВО5000"));
    ASSERT_TRUE(uitest::WaitUntil([&] { return ended.count() == 2; }, 60000));
    EXPECT_TRUE(ended.at(1).at(0).toBool());
    EXPECT_GT(maxValue, 0) << "the progress bar never moved";
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("brev/brev.fts")));
    const QStringList found = Results();
    EXPECT_EQ(found.size(), 100);
    // More matches than are ranked: the page comes first, its count a moment later.
    EXPECT_TRUE(uitest::WaitUntil([&] { return BodyText().contains(QStringLiteral("Найдено статей: 6000")); }))
        << BodyText().left(200).toStdString();
    EXPECT_TRUE(BodyText().contains(QStringLiteral("(показано 100 из 6000)")));
    EXPECT_TRUE(Highlighted().contains(QStringLiteral("телегу")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // No further question once the index is there.
    SearchWithButton(QStringLiteral("дорога"));
    EXPECT_TRUE(uitest::WaitUntil([&] { return BodyText().contains(QStringLiteral("Поиск по статьям: дорога")); }));
    EXPECT_EQ(questions.size(), 3);
}

TEST_F(FullTextPaneTest, AReadOnlyFolderIsSaidPlainly)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "a folder without write permission is still writable for root";
    UseSample(false);
    ASSERT_NO_FATAL_FAILURE(Start());
    QFile::setPermissions(
        QStringLiteral("brev"), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser);
    answer = true;
    SearchWithButton(QStringLiteral("лошадь"));
    QFile::setPermissions(QStringLiteral("brev"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser);
    EXPECT_EQ(questions.size(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("закрыта для записи"))) << messages[0].toStdString();
    EXPECT_FALSE(Pane->Indexing());
}

TEST_F(FullTextPaneTest, AnIndexThatCannotBeReadIsSaidAndTheLookupGoesOn)
{
    QFile sample(QStringLiteral(BREV_SAMPLE_DIR "/brev/brev.fts"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray index = sample.readAll();
    QByteArray garbage = index;
    for (qsizetype i = 4096; i < garbage.size(); i += 7)
        garbage[i] = char(i * 31);
    // A real index, of the sample, beside other dictionary files.
    const std::vector<test::Entry> other = { { QStringLiteral("ЕЖ"), QStringLiteral("ЕЖ зверёк с иглами.") },
        { QStringLiteral("ЛОШАДЬ"), QStringLiteral("ЛОШАДЬ животное.") } };
    const std::pair<const char*, QByteArray> cases[] = {
        { "empty", QByteArray() },
        { "truncated", index.left(index.size() / 3) },
        { "scrambled", garbage },
        { "not sqlite", QByteArray(5000, 'x') },
        { "of other files", index },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        form.reset();
        messages.clear();
        questions.clear();
        MakeDictionary(other, false);
        dict->WriteFile(QStringLiteral("brev/brev.fts"), bytes);
        ASSERT_NO_FATAL_FAILURE(Start());
        answer = false;
        SearchWithButton(QStringLiteral("лошадь"));
        EXPECT_EQ(questions, QStringList { FullTextPane::UnreadableText() });
        EXPECT_FALSE(Pane->Indexing());
        // The ordinary lookup is untouched.
        QTest::keyClick(ComboBox1->lineEdit(), Qt::Key_Shift);
        Type(QStringLiteral("еж"));
        EXPECT_EQ(ShownHeadword(), QStringLiteral("ЕЖ"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    }

    // Rebuilt when the reader says so, and the search then answers.
    QSignalSpy ended(Pane, &FullTextPane::IndexingEnded);
    answer = true;
    SearchWithButton(QStringLiteral("иглы"));
    ASSERT_TRUE(ended.count() == 1 || ended.wait(30000));
    EXPECT_EQ(Results(), QStringList { QStringLiteral("ЕЖ") });
}

} // namespace
} // namespace brev::ui
