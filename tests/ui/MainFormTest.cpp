/*
 * Runs the main window of the dictionary viewer against small generated dictionaries on disk and
 * checks start-up, shutdown, history saving, layout, searching and the indexed mode's window of
 * rows. A test first writes the dictionary, then spoils or adds files if its case needs that, and
 * only then shows the form, because start-up reads what is on disk at that moment. The form, its
 * controls and the list of messages shown come from the fixture and are shared by the helpers
 * here. Headwords carry their own entry number, so a test can tell from a row's text which entry
 * the window holds there.
 */
#include "ui/MainForm.h"

#include "support/TempDictionary.h"
#include "ui/ArticleView.h"
#include "ui/ErrorReporter.h"
#include "ui/SearchBox.h"
#include "ui/WordGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWheelEvent>

#include "MainFormFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace brev::ui {
namespace {

using test::Entry;
using test::TempDictionary;

// Headwords in capitals as the word list keeps them, grouped by first letter, 200 to a letter:
// А0000 .. А0199, Б0200 .. Б0399, ... Each article begins with its headword.
std::vector<Entry> Entries(int count)
{
    // Entry 1000 gets the letter 0x0410 + 5, which is Е, and the text "Е1000"; entry 4999 gets
    // 0x0410 + 24, Ш. Numbers are padded to four digits so that text order and number order agree
    // up to 9999.
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const QString headword = QChar(0x0410 + i / 200) + QString::number(i).rightJustified(4, u'0');
        entries.push_back({ headword, headword + QStringLiteral(" — статья номер ") + QString::number(i) });
    }
    return entries;
}

QString Headword(int i)
{
    // Built by the same generator as the dictionary, so the two cannot drift apart. It makes i + 1
    // entries to return one, and i must not be negative.
    return Entries(i + 1).back().headword;
}

// Every file under a folder with its bytes, to see that nothing was written.
QMap<QString, QByteArray> Snapshot(const QString& root)
{
    // Folders are entered as well, so a new empty folder also changes the result. Without
    // QDir::System the walk leaves out FIFOs and broken links.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // A folder cannot be opened as a file and gets the "<dir>" marker; a file that cannot be
        // read gets the same one.
        files.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<dir>"));
    }
    return files;
}

class MainFormTest : public uitest::MainFormFixture {
protected:
    // Declaring this name hides the base class's MakeDictionary, which is why the overload taking
    // entries is declared again below and passes its arguments on.
    void MakeDictionary(int count, bool indexed) { MainFormFixture::MakeDictionary(Entries(count), indexed); }
    void MakeDictionary(const std::vector<Entry>& entries, bool indexed)
    {
        MainFormFixture::MakeDictionary(entries, indexed);
    }

    void Start(int count, bool indexed) { Start(Entries(count), indexed); }
    void Start(const std::vector<Entry>& entries, bool indexed)
    {
        MakeDictionary(entries, indexed);
        ShowForm();
        // A failed ASSERT returns from this helper only; the calling test goes on. The messages
        // are printed because they tell which start-up step stopped.
        ASSERT_TRUE(form->FormShown()) << messages.join(u'\n').toStdString();
    }

    // The word-list index of the current row, read from its headword ("Б0200" is 200).
    qint32 CurrentIndex() const
    {
        bool ok = false;
        // The number is taken from the text, not from the row, since in indexed mode row 400 may
        // hold entry 1000. toInt reads base 10, so the leading zeros of "0200" do no harm. A
        // headword without a number, such as "ẞ-слово", gives -1.
        const qint32 index = StringGrid1->Cells(StringGrid1->Row()).mid(1).toInt(&ok);
        return ok ? index : -1;
    }

    // Keys go to the line edit inside the combo box, the widget that has the focus when a user
    // types.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(ComboBox1->lineEdit(), key, mods); }
    void Wheel(int delta)
    {
        // The delta is passed as the angle delta: positive turns away from the user and moves up
        // the list, negative moves down. The pixel delta stays empty, as with an ordinary mouse
        // wheel.
        QWidget* target = ComboBox1->lineEdit();
        const QPointF at(5, 5);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    void ClickRow(qint32 row)
    {
        WordGrid* grid = StringGrid1;
        // Asks the grid which row lies at each pixel from the top down, so the first hit is the
        // row's top edge and no row height has to be known here. A row scrolled out of view is
        // never found, and the test fails instead of clicking elsewhere.
        for (int y = 0; y < grid->viewport()->height(); ++y) {
            if (grid->RowAt(y) == row) {
                // The lower rows cover the top 5 pixels of a cell; aim below them.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(20, y + 8));
                return;
            }
        }
        ADD_FAILURE() << "row " << row << " is not visible";
    }

    QString HistoryBytes() const
    {
        QFile f(QStringLiteral("CFiles/history.trv"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex()) : QStringLiteral("<none>");
    }
};

// ---- start-up and shutdown ----

class StartUpTest : public MainFormTest, public ::testing::WithParamInterface<bool> { };

TEST_P(StartUpTest, ShowsTheFirstArticleWithAnEmptyFocusedSearchBox)
{
    const bool indexed = GetParam();
    Start(30, indexed);
    // Checked before anything else, so that an error shown during start-up is printed in full and
    // not just seen through its effects.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Толковый словарь Ведарова"));
    EXPECT_EQ(form->IndexedMode(), indexed);
    EXPECT_EQ(StringGrid1->Row(), 0);
    EXPECT_EQ(StringGrid1->RowCount(), 30);
    EXPECT_EQ(StringGrid1->Cells(29), Headword(29));
    EXPECT_EQ(form->CurrentHeadword(), Headword(0));
    EXPECT_EQ(ShownHeadword(), Headword(0));
    EXPECT_EQ(ComboBox1->Text(), QString());
    // Focus arrives through events from the window system, so it is waited for and not read at
    // once.
    EXPECT_TRUE(uitest::WaitUntil([&] { return ComboBox1->lineEdit()->hasFocus(); }, 5000));
    // First start: an empty history file and an empty drop-down.
    EXPECT_EQ(QFileInfo(QStringLiteral("CFiles/history.trv")).size(), 0);
    // Needed beside the size check: QFileInfo gives size 0 for a file that does not exist, too.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("CFiles/history.trv")));
    EXPECT_EQ(ComboBox1->ItemCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(MainForm, StartUpTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Indexed" : "Unindexed"); });

TEST_F(MainFormTest, StartUpLoadsTheStoredHistoryAndKeepsTheSearchBoxEmpty)
{
    MakeDictionary(30, true);
    QDir().mkdir(QStringLiteral("CFiles"));
    // Without a byte order mark the bytes are read as Windows-1251, where 0xC1 is Б. The digits
    // are written as escapes because a hex escape takes in every hex digit that follows it. The
    // blank line and the trailing space must come through unchanged, and the last line end adds no
    // fourth item.
    dict->WriteFile(QStringLiteral("CFiles/history.trv"), QByteArray("\xc1\x30\x32\x30\x30\r\n\r\nA0001 \r\n"));
    ShowForm();
    EXPECT_EQ(ComboBox1->Items(), (QStringList { QStringLiteral("Б0200"), QString(), QStringLiteral("A0001 ") }));
    EXPECT_EQ(ComboBox1->Text(), QString());
}

struct MissingCase {
    const char* name;
    // Extensions without the dot: ogl is the word list, uvs the articles, dvc the letter index. An
    // empty list also removes the folder itself.
    QStringList keep; // which of the dictionary's files stay
};

class MissingDataTest : public MainFormTest, public ::testing::WithParamInterface<MissingCase> { };

TEST_P(MissingDataTest, SaysSoOnceAndEndsWithoutWritingAnything)
{
    MakeDictionary(5, true);
    // The whole dictionary is made first and then thinned out, so the files that stay are well
    // formed and only the absence of the others can stop start-up.
    for (const QString& ext : { QStringLiteral("ogl"), QStringLiteral("uvs"), QStringLiteral("dvc") })
        if (!GetParam().keep.contains(ext))
            QFile::remove(QStringLiteral("brev/brev.") + ext);
    if (GetParam().keep.isEmpty())
        QDir(QStringLiteral("brev")).removeRecursively();
    // Taken after the removals, so it holds exactly what start-up finds.
    const auto before = Snapshot(dict->Root());

    // The real event loop: start-up runs from it and must end it.
    MakeForm();
    // Showing is queued so that start-up runs inside exec(). In Qt a call to exit() with no loop
    // running does not end a loop started later, so showing the form directly would not test the
    // same thing.
    QTimer::singleShot(0, form.get(), [this] { form->show(); });
    QTimer safety; // ends a loop that start-up failed to end; gone before the next test
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    safety.start(20000);
    // Returns the code given to exit(): 0 when start-up ends the program, 99 when the guard timer
    // had to, so a hang turns into a failed comparison.
    const int result = QApplication::exec();
    safety.stop();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(messages, QStringList { QStringLiteral("Базы словаря не найдены") });
    EXPECT_FALSE(form->FormShown());
    // The mode depends on the letter index alone and is already settled when the missing files are
    // reported, even where nothing else of the dictionary is there.
    EXPECT_EQ(form->IndexedMode(), GetParam().keep.contains(QStringLiteral("dvc")));
    // Closing what is left runs no close steps either.
    form->close();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("CFiles")));
    EXPECT_EQ(Snapshot(dict->Root()), before);
    EXPECT_EQ(messages.size(), 1);

    // The event loop is usable again for whatever runs next.
    bool ticked = false;
    // A quit request left over from this test would stop the next loop early; a timer that gets to
    // fire shows that events are delivered again.
    QTimer::singleShot(10, qApp, [&] { ticked = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 2000));
}

INSTANTIATE_TEST_SUITE_P(MainForm, MissingDataTest,
    ::testing::Values(MissingCase { "NoBrevFolder", {} },
        MissingCase { "WordListWithoutArticles", { QStringLiteral("ogl") } },
        MissingCase { "LetterIndexOnly", { QStringLiteral("dvc") } },
        MissingCase { "ArticlesWithoutWordList", { QStringLiteral("uvs"), QStringLiteral("dvc") } }),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

struct FailingCase {
    const char* name;
    // Called when a complete dictionary of five entries is on disk and before the form is shown.
    std::function<void(const TempDictionary&)> spoil;
    QString message; // the start of the one error shown
    // Shows how far start-up got: the folder is there if the failing step comes after the one that
    // makes it. Only the letter index case fails before that.
    bool historyFolderMade;
};

class FailingStepTest : public MainFormTest, public ::testing::WithParamInterface<FailingCase> { };

TEST_P(FailingStepTest, ShowsTheErrorAndTheWindowStays)
{
    MakeDictionary(5, true);
    // Exactly one message is expected below, so a step that fails must also keep the later steps
    // from reporting errors of their own.
    GetParam().spoil(*dict);
    ShowForm();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith(GetParam().message)) << messages[0].toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->FormShown());
    EXPECT_EQ(QFileInfo(QStringLiteral("CFiles")).isDir(), GetParam().historyFolderMade);
    // The program keeps running: the window still answers the search box.
    Type(QStringLiteral("а"));
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("а"));
}

INSTANTIATE_TEST_SUITE_P(MainForm, FailingStepTest,
    ::testing::Values(
        FailingCase { "ShortLetterIndex",
            [](const TempDictionary& d) { d.WriteFile(QStringLiteral("brev/brev.dvc"), QByteArray(100, '\0')); },
            QStringLiteral("Read beyond end of file"), false },
        FailingCase { "EmptyArticleFile",
            [](const TempDictionary& d) { d.WriteFile(QStringLiteral("brev/brev.uvs"), QByteArray()); },
            QStringLiteral("Объект отображения не создан"), true },
        FailingCase { "OneHeadwordOnlyUnindexed",
            [](const TempDictionary& d) {
                // Without the letter index the form starts in unindexed mode, where the list holds
                // the whole dictionary, here a single row.
                QFile::remove(d.Path(QStringLiteral("brev/brev.dvc")));
                const std::vector<Entry> one { { QStringLiteral("А"), QStringLiteral("А статья") } };
                // Filled by ArticleFileBytes and then read by WordListBytes, so the article file
                // has to be written first.
                std::vector<qint64> ends;
                d.WriteFile(QStringLiteral("brev/brev.uvs"), TempDictionary::ArticleFileBytes(one, &ends));
                d.WriteFile(QStringLiteral("brev/brev.ogl"), TempDictionary::WordListBytes(one, ends));
            },
            QStringLiteral("Grid index out of range"), true },
        // Read beside the history and the first page; its error still comes as its own step's.
        FailingCase { "WordListNotARegularFile",
            [](const TempDictionary& d) {
                const QString path = d.Path(QStringLiteral("brev/brev.ogl"));
                QFile::remove(path);
                // A plain blocking open of a FIFO for reading waits until something opens it for
                // writing. Nothing does so here, so a form that opened it that way would hang and
                // not report an error.
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            },
            QStringLiteral("Cannot open file"), true },
        FailingCase { "EmptyWordList",
            [](const TempDictionary& d) { d.WriteFile(QStringLiteral("brev/brev.ogl"), QByteArray("\xEF\xBB\xBF")); },
            QStringLiteral("Список слов словаря пуст: brev/brev.ogl"), true }),
    [](const ::testing::TestParamInfo<FailingCase>& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, ClosingSavesTheHistory)
{
    std::vector<Entry> entries = Entries(202);
    // Entry 30 takes a character that Windows-1251 lacks, which forces the history into another
    // encoding once this headword is added. The list has 202 entries so that Б0201 exists as its
    // last one.
    entries[30] = { QStringLiteral("ẞ-слово"), QStringLiteral("ẞ-слово — статья") }; // not in Windows-1251
    Start(entries, false);
    Type(QStringLiteral("а0003"));
    ASSERT_EQ(form->CurrentHeadword(), Headword(3));
    form->AddToHistory();
    // Stored at once, not only at close.
    EXPECT_EQ(HistoryBytes(), QString::fromLatin1(QByteArray("\xc0\x30\x30\x30\x33\r\n").toHex()));
    // Type adds to what the box already holds, so Shift empties it before the next headword is
    // typed.
    Key(Qt::Key_Shift);
    Type(QStringLiteral("а0029"));
    // Entry 30 is reached from its neighbour, А0029, by moving one row down.
    Key(Qt::Key_Down);
    ASSERT_EQ(form->CurrentHeadword(), QStringLiteral("ẞ-слово"));
    form->AddToHistory();
    Key(Qt::Key_Shift);
    Type(QStringLiteral("б0201"));
    ASSERT_EQ(form->CurrentHeadword(), Headword(201));
    form->AddToHistory();
    form->close();
    EXPECT_FALSE(form->ArticleFileOpen());
    EXPECT_EQ(messages, QStringList());
    // The newest entry comes first. Because of ẞ the whole list is now UTF-8 with a byte order
    // mark, including headwords stored in Windows-1251 before. The literal is split before the
    // digits so that they do not become part of the hex escapes.
    EXPECT_EQ(HistoryBytes(),
        QString::fromLatin1(QByteArray("\xef\xbb\xbf"
                                       "\xd0\x91"
                                       "0201\r\n"
                                       "\xe1\xba\x9e-\xd1\x81\xd0\xbb\xd0\xbe"
                                       "\xd0\xb2\xd0\xbe\r\n"
                                       "\xd0\x90"
                                       "0003\r\n")
                                .toHex()));
}

TEST_F(MainFormTest, ACloseWhileStartUpAwaitsItsFirstPageEndsTheProgram)
{
    MakeDictionary(30, false);
    form = std::make_unique<TForm1>();
    // Runs inside start-up's wait for the blank page, as a close from the window manager would.
    QTimer::singleShot(0, form.get(), [this] { form->close(); });
    // Start-up waits in an event loop of its own inside show(), where the queued close is
    // delivered. When show() returns, the close has already happened, and start-up must not have
    // gone on to finish.
    form->show();
    EXPECT_FALSE(form->FormShown());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(messages, QStringList());
    EXPECT_FALSE(form->ArticleFileOpen());
    // The application's own loop ends at once; the guard only keeps a failure from hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(10000);
    // 0 means that the close ended the program; 7 would come from the guard.
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(MainFormTest, AFailedSaveAtCloseIsReportedAndTheWindowStillCloses)
{
    Start(30, false);
    // The folder goes while the window is open.
    ASSERT_TRUE(QDir(QStringLiteral("CFiles")).removeRecursively());
    // The save at close does not make the folder again, so creating the history file in it fails.
    // That error must stop neither the closing of the window nor that of the article file.
    form->close();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Cannot create file"))) << messages[0].toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->ArticleFileOpen());
}

// A dictionary's folder may come with CFiles or its history file planted as a link to a file of
// the user's, or as something that is not a file: the viewer says so once, works on without a
// history, and writes nothing, there or through the link.
TEST_F(MainFormTest, AHistoryInALinksPlaceIsLeftAloneAndTheViewerWorksOn)
{
    const struct {
        const char* name;
        // Run once CFiles exists and is still empty. A relative link target is resolved from the
        // folder the link lies in, so "../canary" seen from CFiles is the canary file beside that
        // folder.
        std::function<void()> plant;
        QString message;
    } cases[] = {
        { "history.trv a link to a file",
            [] { QFile::link(QStringLiteral("../canary"), QStringLiteral("CFiles/history.trv")); },
            QStringLiteral("История не будет сохраняться: CFiles/history.trv — символическая ссылка") },
        { "history.trv a dangling link",
            [] { QFile::link(QStringLiteral("../made"), QStringLiteral("CFiles/history.trv")); },
            QStringLiteral("История не будет сохраняться: CFiles/history.trv — символическая ссылка") },
        { "CFiles a link to a folder",
            [] {
                // rmdir succeeds only on an empty folder; the link then takes its name. The folder
                // behind the link gets a readable history.trv, so following the link would both
                // load it and write to it.
                QDir().rmdir(QStringLiteral("CFiles"));
                QDir().mkdir(QStringLiteral("elsewhere"));
                QFile::copy(QStringLiteral("canary"), QStringLiteral("elsewhere/history.trv"));
                QFile::link(QStringLiteral("elsewhere"), QStringLiteral("CFiles"));
            },
            QStringLiteral("История не будет сохраняться: CFiles — символическая ссылка") },
        { "history.trv a FIFO", [] { ::mkfifo("CFiles/history.trv", 0600); },
            QStringLiteral("История не будет сохраняться: CFiles/history.trv — не обычный файл") },
        { "history.trv a folder", [] { QDir().mkpath(QStringLiteral("CFiles/history.trv/inside")); },
            QStringLiteral("История не будет сохраняться: CFiles/history.trv — не обычный файл") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The messages add up over the cases, and each pass compares the full list.
        messages.clear();
        MakeDictionary(30, false);
        {
            QFile canary(QStringLiteral("canary"));
            ASSERT_TRUE(canary.open(QIODevice::WriteOnly));
            canary.write("echo canary\n");
        }
        // mkdir fails on a folder that exists, so this also checks that the pass starts without a
        // CFiles left by the one before.
        ASSERT_TRUE(QDir().mkdir(QStringLiteral("CFiles")));
        c.plant();
        const auto entries = [] {
            // QDir::System is needed to list the FIFO and the dangling link. Only names are
            // compared, which is enough to catch a temporary file left behind or an entry that has
            // gone.
            return QDir(QStringLiteral("CFiles")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        };
        const QStringList before = entries();
        ShowForm();
        EXPECT_EQ(messages, QStringList { c.message });
        ASSERT_TRUE(form->FormShown());
        // In two of the cases the file behind the link can be read, so an empty drop-down shows
        // that its text was not taken in as history.
        EXPECT_EQ(ComboBox1->Items(), QStringList());
        Type(QStringLiteral("а0003"));
        EXPECT_EQ(form->CurrentHeadword(), Headword(3));
        form->AddToHistory();
        form->close();
        // Adding an entry and closing would each be a reason to save; neither may repeat the
        // message given at start-up.
        EXPECT_EQ(messages, QStringList { c.message });
        // This is the file that writing through the dangling link would create.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("made")));
        QFile canary(QStringLiteral("canary"));
        ASSERT_TRUE(canary.open(QIODevice::ReadOnly));
        EXPECT_EQ(canary.readAll(), QByteArray("echo canary\n"));
        QFile copy(QStringLiteral("elsewhere/history.trv"));
        // The copy exists only in the case where CFiles is a link to a folder; in the others the
        // open fails and nothing is compared.
        if (copy.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(copy.readAll(), QByteArray("echo canary\n"));
        }
        EXPECT_EQ(entries(), before);
        // The window is destroyed before the next pass makes its own dictionary.
        form.reset();
    }
}

// A link put in the history file's place while the viewer runs is replaced by no save: the first
// save after it says so, and the session saves nothing more.
TEST_F(MainFormTest, AHistoryThatBecomesALinkIsSaidOnceAndNeverWritten)
{
    Start(30, false);
    {
        QFile canary(QStringLiteral("canary"));
        ASSERT_TRUE(canary.open(QIODevice::WriteOnly));
        canary.write("echo canary\n");
    }
    // Start-up has made an empty history file, which has to go before a link can take its name.
    ASSERT_TRUE(QFile::remove(QStringLiteral("CFiles/history.trv")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../canary"), QStringLiteral("CFiles/history.trv")));
    Type(QStringLiteral("а0003"));
    form->AddToHistory();
    // Two additions and the close give three occasions to save, yet a single message is expected.
    form->AddToHistory();
    form->close();
    EXPECT_EQ(messages,
        QStringList { QStringLiteral("История не будет сохраняться: CFiles/history.trv — символическая ссылка") });
    // A save that writes a new file and renames it over the old name would leave the canary intact
    // but replace the link, so the link itself is checked as well.
    EXPECT_TRUE(QFileInfo(QStringLiteral("CFiles/history.trv")).isSymLink());
    QFile canary(QStringLiteral("canary"));
    ASSERT_TRUE(canary.open(QIODevice::ReadOnly));
    EXPECT_EQ(canary.readAll(), QByteArray("echo canary\n"));
}

TEST_F(MainFormTest, AHistoryNeverLoadedIsNeverWrittenBack)
{
    MakeDictionary(30, false);
    QDir().mkdir(QStringLiteral("CFiles"));
    // A history file the start-up cannot read: a folder in its place.
    QDir().mkpath(QStringLiteral("CFiles/history.trv/inside"));
    ShowForm();
    ASSERT_EQ(messages.size(), 1);
    // Taken after start-up, so the comparison covers only what adding an entry and closing do.
    const auto before = Snapshot(dict->Root());
    form->AddToHistory();
    form->close();
    EXPECT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_EQ(Snapshot(dict->Root()), before);
}

// ---- layout ----

TEST_F(MainFormTest, LaysOutTheDesign)
{
    Start(30, false);
    auto* BasePanel = uitest::Control<QWidget>(*form, "BasePanel");
    auto* LeftPanel = uitest::Control<QWidget>(*form, "LeftPanel");
    auto* RightPanel = uitest::Control<QFrame>(*form, "RightPanel");
    auto* SpeedButtonHelp = uitest::Control<QToolButton>(*form, "SpeedButtonHelp");
    auto* Splitter1 = uitest::Control<QSplitter>(*form, "Splitter1");
    ASSERT_TRUE(BasePanel && LeftPanel && RightPanel && SpeedButtonHelp && Splitter1);
    EXPECT_EQ(form->size(), QSize(772, 496));
    EXPECT_EQ(form->minimumSize(), QSize(400, 300));
    // The margins are 8 on the left, 16 on top, 772 - 8 - 761 = 3 on the right and 496 - 16 - 473
    // = 7 at the bottom. Inside, the left pane's 233 and a divider of 3 put the right pane at 236,
    // and 236 + 525 = 761.
    EXPECT_EQ(BasePanel->geometry(), QRect(8, 16, 761, 473));
    EXPECT_EQ(LeftPanel->geometry(), QRect(0, 0, 233, 473));
    EXPECT_EQ(RightPanel->geometry(), QRect(236, 0, 525, 473));
    // The search box gives up the width of the article search's button beside «?».
    EXPECT_EQ(ComboBox1->geometry(), QRect(0, 0, 176, 23));
    EXPECT_EQ(uitest::Control<QToolButton>(*form, "SpeedButtonFullText")->geometry(), QRect(183, 0, 23, 22));
    EXPECT_EQ(SpeedButtonHelp->geometry(), QRect(208, 0, 23, 22));
    EXPECT_EQ(StringGrid1->geometry(), QRect(0, 32, 233, 441));
    EXPECT_EQ(Emb->parentWidget(), RightPanel);

    // The left pane keeps its width as the window grows; the margins stay.
    form->resize(1000, 600);
    // With the same margins, 1000 - 8 - 3 = 989 and 600 - 16 - 7 = 577. All the extra width goes
    // to the right pane.
    EXPECT_TRUE(uitest::WaitUntil([&] { return BasePanel->geometry() == QRect(8, 16, 989, 577); }, 10000));
    EXPECT_EQ(LeftPanel->width(), 233);
    EXPECT_EQ(StringGrid1->height(), 577 - 32);

    // The divider leaves neither pane narrower than 150.
    QSplitter* splitter = Splitter1;
    // Here x is in the splitter's coordinates. The divider moves along with the mouse, so the
    // release point is converted to its coordinates again after the move and not reused.
    const auto drag = [&](int x) {
        QWidget* handle = splitter->handle(1);
        const QPoint grab(1, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        QTest::mouseMove(handle, handle->mapFromGlobal(splitter->mapToGlobal(QPoint(x, grab.y()))));
        QTest::mouseRelease(
            handle, Qt::LeftButton, {}, handle->mapFromGlobal(splitter->mapToGlobal(QPoint(x, grab.y()))));
    };
    drag(20);
    EXPECT_EQ(LeftPanel->width(), 150);
    drag(985);
    EXPECT_EQ(RightPanel->width(), 150);
}

TEST_F(MainFormTest, TabCyclesBetweenTheSearchBoxAndTheList)
{
    Start(30, false);
    EXPECT_TRUE(uitest::WaitUntil([&] { return ComboBox1->lineEdit()->hasFocus(); }, 5000));
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The focus starts in the search box, so the first and third presses land in the list and
        // the second and fourth back in the box.
        const bool inList = i % 2 == 0;
        EXPECT_EQ(StringGrid1->hasFocus(), inList) << i;
        EXPECT_EQ(ComboBox1->lineEdit()->hasFocus(), !inList) << i;
    }
}

TEST_F(MainFormTest, RightClickInTheArticleOffersOnlyCopy)
{
    Start(30, false);
    ASSERT_EQ(ShownHeadword(), Headword(0));
    auto* PopupMenu1 = uitest::Control<QMenu>(*form, "PopupMenu1");
    auto* Copy1 = uitest::Control<QAction>(*form, "Copy1");
    ASSERT_TRUE(PopupMenu1 && Copy1);
    QWidget* render = uitest::RenderWidgetOf(Emb);
    QTest::mouseClick(render, Qt::RightButton, {}, QPoint(40, 15));
    EXPECT_TRUE(uitest::WaitUntil([&] { return PopupMenu1->isVisible(); }, 10000));
    ASSERT_EQ(PopupMenu1->actions().size(), 1);
    EXPECT_EQ(PopupMenu1->actions()[0], Copy1);
    EXPECT_EQ(Copy1->text(), QStringLiteral("Копировать"));
    PopupMenu1->close();
}

// ---- the word list and the search box ----

class SearchTest : public MainFormTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // 5000 entries fill the letters А to Ш, 200 each. The tests run with and without the
        // letter index and expect the same entries in both modes, even where the row numbers
        // differ.
        Start(5000, GetParam());
    }
};

TEST_P(SearchTest, TypingFindsAndShowsAndNoMatchChangesNothing)
{
    Type(QStringLiteral("б"));
    EXPECT_EQ(CurrentIndex(), 200);
    EXPECT_EQ(ShownHeadword(), Headword(200));
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("б"));
    EXPECT_EQ(ComboBox1->SelStart(), 1);
    EXPECT_EQ(ComboBox1->SelLength(), 0);

    Type(QStringLiteral("03"));
    // The search takes the first headword that begins with the text, whatever its case: "б" finds
    // Б0200, and "б03" passes over Б0200 to Б0299 and stops at Б0300.
    EXPECT_EQ(CurrentIndex(), 300);
    EXPECT_EQ(ShownHeadword(), Headword(300));

    // The top row is kept as well as the current one, so that a search without a match may not
    // even scroll the list.
    const qint32 row = StringGrid1->Row();
    const qint32 top = StringGrid1->TopRow();
    Type(QStringLiteral("ы")); // "б03ы": no such headword
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("б03ы"));
    EXPECT_EQ(StringGrid1->Row(), row);
    EXPECT_EQ(StringGrid1->TopRow(), top);
    EXPECT_EQ(form->CurrentHeadword(), Headword(300));
    EXPECT_EQ(ShownHeadword(), Headword(300));

    ComboBox1->SetText(QString());
    Type(QStringLiteral("   ")); // blanks only: no search
    EXPECT_EQ(CurrentIndex(), 300);
    EXPECT_EQ(form->CurrentHeadword(), Headword(300));
}

TEST_P(SearchTest, ArrowsAndWheelStopAtTheFirstAndLastRows)
{
    // Row 0 of the list (of the first window in indexed mode).
    Key(Qt::Key_Up);
    Wheel(120);
    EXPECT_EQ(CurrentIndex(), 0);
    Key(Qt::Key_Down);
    EXPECT_EQ(CurrentIndex(), 1);
    EXPECT_EQ(ShownHeadword(), Headword(1));
    Wheel(-1); // towards the user, however small
    EXPECT_EQ(CurrentIndex(), 2);
    EXPECT_EQ(ShownHeadword(), Headword(2));
    // Only the sign of the delta counts: one event moves one row, be it -1, -600 or 240. From row
    // 2 this goes to 3, and the next event goes back to 2.
    Wheel(-600);
    EXPECT_EQ(CurrentIndex(), 3);
    Wheel(240);
    EXPECT_EQ(CurrentIndex(), 2);

    Type(QStringLiteral("ш4999"));
    EXPECT_EQ(CurrentIndex(), 4999);
    // Holds in both modes: the row is 4999 of 5000 without the index and 400 of 401 with it.
    EXPECT_EQ(StringGrid1->Row(), StringGrid1->RowCount() - 1);
    Key(Qt::Key_Down);
    Wheel(-120);
    EXPECT_EQ(CurrentIndex(), 4999);
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("ш4999")); // nothing moved, nothing emptied
    Key(Qt::Key_Up);
    EXPECT_EQ(CurrentIndex(), 4998);
    EXPECT_EQ(ShownHeadword(), Headword(4998));
}

TEST_P(SearchTest, AMoveEmptiesTheBoxUnlessTheHeadwordMatchesApartFromCase)
{
    Type(QStringLiteral("а0001"));
    EXPECT_EQ(CurrentIndex(), 1);
    // The program puts the next headword's text in, as the double-click lookup does.
    ComboBox1->SetText(QStringLiteral("а0002"));
    // The list still stands on entry 1 while the box already says "а0002". Moving down reaches
    // А0002, which matches, so the text stays; the next move reaches А0003 and empties it.
    Key(Qt::Key_Down);
    EXPECT_EQ(CurrentIndex(), 2);
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("а0002"));
    Key(Qt::Key_Down);
    EXPECT_EQ(CurrentIndex(), 3);
    EXPECT_EQ(ComboBox1->Text(), QString());
    EXPECT_EQ(ShownHeadword(), Headword(3));
}

TEST_P(SearchTest, ShiftEmptiesTheBoxAndNothingElse)
{
    Type(QStringLiteral("в"));
    EXPECT_EQ(CurrentIndex(), 400);
    Key(Qt::Key_Shift);
    EXPECT_EQ(ComboBox1->Text(), QString());
    EXPECT_EQ(CurrentIndex(), 400);
    EXPECT_EQ(ShownHeadword(), Headword(400));
    // Shift held with a letter: the box is emptied first, the letter starts the new text.
    Type(QStringLiteral("г"));
    EXPECT_EQ(CurrentIndex(), 600);
    // The box holds "г" at this point. Without the emptying the text would be "гд", which matches
    // nothing. The capital typed with Shift reads back as a small letter.
    Type(QStringLiteral("Д"), Qt::ShiftModifier);
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("д"));
    EXPECT_EQ(CurrentIndex(), 800);
}

TEST_P(SearchTest, AClickShowsTheRowsEntryAndTheMouseOverTheListFocusesTheBox)
{
    Type(QStringLiteral("е1000"));
    EXPECT_EQ(CurrentIndex(), 1000);
    const qint32 row = StringGrid1->TopRow() + 2;
    // In indexed mode the window around entry 1000 starts at entry 600.
    const qint32 expected = (GetParam() ? 600 : 0) + row;
    ClickRow(row);
    EXPECT_EQ(StringGrid1->Row(), row);
    EXPECT_EQ(CurrentIndex(), expected);
    EXPECT_EQ(ShownHeadword(), Headword(expected));
    EXPECT_EQ(ComboBox1->Text(), QString());

    // The focus is moved to the article first; otherwise the box would have it already and the
    // check after the mouse moves would prove nothing.
    Emb->SetFocusToDoc();
    EXPECT_TRUE(uitest::WaitUntil([&] { return !ComboBox1->lineEdit()->hasFocus(); }, 10000));
    // Two moves: a move to where the pointer already is reaches no widget.
    QTest::mouseMove(StringGrid1->viewport(), QPoint(12, 40));
    QTest::mouseMove(StringGrid1->viewport(), QPoint(30, 30));
    EXPECT_TRUE(uitest::WaitUntil([&] { return ComboBox1->lineEdit()->hasFocus(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(MainForm, SearchTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Indexed" : "Unindexed"); });

// ---- the 800-row window of indexed mode ----

struct WindowCase {
    const char* name;
    // The entry searched for. The window takes up to 400 entries before it and up to 400 from it
    // onwards, cut off at the ends of the dictionary. Of 5000 entries, target 0 gives 0 + 400
    // rows, target 1000 gives 400 + 400, and target 4999 gives 400 + 1.
    qint32 target;
    qint32 rows;
    qint32 targetRow;
};

class ListWindowTest : public MainFormTest, public ::testing::WithParamInterface<WindowCase> { };

TEST_P(ListWindowTest, HoldsTheEntriesAroundTheTarget)
{
    Start(5000, true);
    const WindowCase& c = GetParam();
    const QString text = Headword(c.target).toLower();
    Type(text);
    EXPECT_EQ(StringGrid1->RowCount(), c.rows);
    EXPECT_EQ(StringGrid1->Row(), c.targetRow);
    // The window's first entry is the target less its row: 1000 - 400 = 600. Its last is then 600
    // + 799 = 1399.
    EXPECT_EQ(StringGrid1->Cells(0), Headword(c.target - c.targetRow));
    EXPECT_EQ(StringGrid1->Cells(c.targetRow), Headword(c.target));
    EXPECT_EQ(StringGrid1->Cells(c.rows - 1), Headword(c.target - c.targetRow + c.rows - 1));
    EXPECT_EQ(form->CurrentHeadword(), Headword(c.target));
    EXPECT_EQ(ShownHeadword(), Headword(c.target));
    // The target's row is in view, with rows around it where there are any.
    const qint32 top = StringGrid1->TopRow();
    const qint32 visible = StringGrid1->VisibleRowCount();
    EXPECT_LE(top, c.targetRow);
    EXPECT_LT(c.targetRow, top + visible);
    if (c.targetRow == 0) {
        EXPECT_EQ(top, 0);
    }

    // A click on another row shows the entry that row holds.
    const qint32 clicked = top + 1 == c.targetRow ? top + 2 : top + 1;
    ClickRow(clicked);
    EXPECT_EQ(StringGrid1->Row(), clicked);
    EXPECT_EQ(form->CurrentHeadword(), Headword(c.target - c.targetRow + clicked));
    EXPECT_EQ(ShownHeadword(), Headword(c.target - c.targetRow + clicked));

    // The same target again shows its article anew: the program puts in all but the last
    // letter, and typing that letter runs the search.
    ComboBox1->SetText(text.chopped(1));
    Type(text.right(1));
    ASSERT_EQ(ComboBox1->Text(), text);
    EXPECT_EQ(form->CurrentHeadword(), Headword(c.target));
    EXPECT_EQ(ShownHeadword(), Headword(c.target));
    // Searching again after the click must build the window around the target once more, with the
    // same size and the same row.
    EXPECT_EQ(StringGrid1->RowCount(), c.rows);
    EXPECT_EQ(StringGrid1->Row(), c.targetRow);
}

INSTANTIATE_TEST_SUITE_P(MainForm, ListWindowTest,
    ::testing::Values(WindowCase { "First", 0, 400, 0 }, WindowCase { "Thousandth", 1000, 800, 400 },
        WindowCase { "Last", 4999, 401, 400 }),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST_F(MainFormTest, AClickInIndexedModeShowsTheWindowsEntry)
{
    Start(5000, true);
    Type(QStringLiteral("е1000"));
    // Row 9 becomes the first visible row; then a click on row 10.
    StringGrid1->SetRow(9);
    // The window around entry 1000 starts at entry 600, so row 9 is entry 609 and row 10, clicked
    // next, is entry 610. Taking the row for the entry number would show А0009 instead.
    EXPECT_EQ(form->CurrentHeadword(), Headword(609));
    ClickRow(10);
    EXPECT_EQ(StringGrid1->Row(), 10);
    EXPECT_EQ(form->CurrentHeadword(), Headword(610));
    EXPECT_EQ(ShownHeadword(), Headword(610));
}

TEST_F(MainFormTest, MouseEnteringTheBoxTakesTheFocusBackFromTheArticle)
{
    Start(30, false);
    Type(QStringLiteral("а0002"));
    Emb->SetFocusToDoc();
    EXPECT_TRUE(uitest::WaitUntil([&] { return !ComboBox1->lineEdit()->hasFocus(); }, 10000));
    // The event is sent straight to the box, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), ComboBox1->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(ComboBox1, &enter);
    EXPECT_TRUE(uitest::WaitUntil([&] { return ComboBox1->lineEdit()->hasFocus(); }, 10000));
    // The cursor stands after the five characters of "а0002" with nothing selected, so the next
    // letter typed adds to the text and does not replace it.
    EXPECT_EQ(ComboBox1->SelStart(), 5);
    EXPECT_EQ(ComboBox1->SelLength(), 0);
}

} // namespace
} // namespace brev::ui
