#include "ui/MainForm.h"

#include "support/TempDictionary.h"
#include "ui/ArticleView.h"
#include "ui/ErrorReporter.h"
#include "ui/SearchBox.h"
#include "ui/WordGrid.h"

#include "GuiWait.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace brev::ui {
namespace {

using test::Entry;
using test::TempDictionary;

std::vector<Entry> Entries(int count)
{
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const QString headword = QChar(0x0410 + i) + QString::number(i);
        entries.push_back({ headword, headword + QStringLiteral(" — статья") });
    }
    return entries;
}

// What the user sees first, in order: each message box and the main window reaching the screen
// (its platform window exposed), the latter with whether start-up had finished by then.
class FirstShowTest : public ::testing::Test, public QObject {
protected:
    void SetUp() override
    {
        savedDir_ = QDir::currentPath();
        // Like the real box, the sink holds the user's attention while events go on being
        // dispatched: whatever would put the window on the screen meanwhile gets its chance.
        SetMessageSink([this](const MessageBoxRequest& request) {
            seen.append(QStringLiteral("message: ") + request.text);
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
        });
        qApp->installEventFilter(this);
    }

    void TearDown() override
    {
        qApp->removeEventFilter(this);
        form.reset();
        QDir::setCurrent(savedDir_);
        SetMessageSink({});
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && form && watched == form->windowHandle()
            && form->windowHandle()->isExposed() && !exposed) {
            exposed = true;
            seen.append(form->FormShown() ? QStringLiteral("window") : QStringLiteral("window before start-up ended"));
            const auto* grid = form->findChild<WordGrid*>(QStringLiteral("StringGrid1"));
            rowsAtExposure = grid ? grid->RowCount() : -1;
            const auto* view = form->findChild<ArticleView*>(QStringLiteral("Emb"));
            documentAtExposure = view && view->HasDocument();
            if (onExposed)
                onExposed();
        }
        return false;
    }

    // The article pane's renderer is stopped as soon as it is seen, so the window's first
    // document waits until Release; with kill, it is killed instead, after a while stopped.
    void HoldRenderer(bool kill = false)
    {
        QWebEnginePage* page = form->findChild<QWebEngineView*>()->page();
        QObject::connect(&watch_, &QTimer::timeout, page, [this, page, kill] {
            rendererPid_ = page->renderProcessPid();
            if (rendererPid_ <= 0)
                return;
            watch_.stop();
            ::kill(static_cast<pid_t>(rendererPid_), SIGSTOP);
            if (kill)
                QTimer::singleShot(300, page, [this] { ::kill(static_cast<pid_t>(rendererPid_), SIGKILL); });
        });
        watch_.start(1);
    }
    void ReleaseRenderer()
    {
        watch_.stop();
        if (rendererPid_ > 0)
            ::kill(static_cast<pid_t>(rendererPid_), SIGCONT);
    }

    void MakeDictionary(int count, bool indexed)
    {
        dict = std::make_unique<TempDictionary>(Entries(count), indexed);
        ASSERT_TRUE(QDir::setCurrent(dict->Root()));
    }

    std::unique_ptr<TempDictionary> dict;
    std::unique_ptr<TForm1> form;
    QStringList seen;
    // What the window held when it was first exposed, and what then runs.
    bool exposed = false;
    int rowsAtExposure = -1;
    bool documentAtExposure = false;
    std::function<void()> onExposed;

private:
    QString savedDir_;
    QTimer watch_;
    qint64 rendererPid_ = 0;
};

TEST_F(FirstShowTest, AMissingDictionaryShowsTheMessageAloneAndNeverTheWindow)
{
    const std::vector<QStringList> kept { {}, { QStringLiteral("ogl"), QStringLiteral("dvc") } };
    for (const QStringList& keep : kept) {
        seen.clear();
        MakeDictionary(3, true);
        for (const QString& ext : { QStringLiteral("ogl"), QStringLiteral("uvs"), QStringLiteral("dvc") })
            if (!keep.contains(ext))
                QFile::remove(QStringLiteral("brev/brev.") + ext);

        // As the program runs: shown from the event loop, which start-up must end.
        form = std::make_unique<TForm1>();
        QTimer::singleShot(0, form.get(), [this] { form->show(); });
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        safety.start(20000);
        const int result = QApplication::exec();
        safety.stop();
        // A little longer: a window mapped late would be exposed now.
        QTest::qWait(200);

        EXPECT_EQ(result, 0) << keep.join(u',').toStdString();
        EXPECT_EQ(seen, QStringList { QStringLiteral("message: Базы словаря не найдены") })
            << seen.join(u'\n').toStdString();
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(form->windowHandle() && form->windowHandle()->isVisible());
        form.reset();
    }
}

// The window is on the screen by then: the message comes over it, and the window closes with
// the program.
TEST_F(FirstShowTest, ARendererThatDiesBeforeTheFirstPageEndsTheProgramAfterItsMessage)
{
    MakeDictionary(3, true);
    form = std::make_unique<TForm1>();
    HoldRenderer(true);
    QTimer::singleShot(0, form.get(), [this] { form->show(); });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    safety.start(25000);
    const int result = QApplication::exec();
    safety.stop();
    QTest::qWait(200);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen,
        (QStringList { QStringLiteral("window before start-up ended"),
            QStringLiteral("message: Окно статьи не получило документ") }))
        << seen.join(u'\n').toStdString();
    EXPECT_FALSE(form->FormShown());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->windowHandle() && form->windowHandle()->isVisible());
}

struct MessageCase {
    const char* name;
    std::function<void(const TempDictionary&)> spoil;
    QString message; // how the one message begins
};

class FirstShowMessageTest : public FirstShowTest, public ::testing::WithParamInterface<MessageCase> { };

TEST_P(FirstShowMessageTest, ComesBeforeTheWindow)
{
    MakeDictionary(5, true);
    GetParam().spoil(*dict);
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("message: ") + GetParam().message)) << seen[0].toStdString();
    // Start-up stopped at its error, so it never finished; the window comes after the message.
    EXPECT_EQ(seen[1], QStringLiteral("window before start-up ended"));
    EXPECT_TRUE(form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(MainForm, FirstShowMessageTest,
    ::testing::Values(
        MessageCase { "ShortLetterIndex",
            [](const TempDictionary& d) { d.WriteFile(QStringLiteral("brev/brev.dvc"), QByteArray(100, '\0')); },
            QStringLiteral("Read beyond end of file") },
        MessageCase { "EmptyArticleFile",
            [](const TempDictionary& d) { d.WriteFile(QStringLiteral("brev/brev.uvs"), QByteArray()); },
            QStringLiteral("Объект отображения не создан") }),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

// A history refused at start-up is said before the window, and start-up runs on to its end.
TEST_F(FirstShowTest, ARefusedHistoryIsSaidBeforeTheWindowOfAFinishedStartUp)
{
    MakeDictionary(5, true);
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("CFiles/history.trv")));
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_EQ(seen.size(), 2) << seen.join(u'\n').toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("message: История не будет сохраняться: CFiles/history.trv — не обычный файл"));
    EXPECT_TRUE(seen[1].startsWith(u"window")) << seen[1].toStdString();
    EXPECT_TRUE(form->FormShown());
}

// The window reaches the screen with its list filled, before the article pane has its first
// document (the renderer is held back to make that wait plain); start-up ends after it, with
// the first entry's article.
TEST_F(FirstShowTest, TheWindowShowsItsFilledListWhileTheArticlePaneGetsItsFirstDocument)
{
    for (const bool indexed : { false, true }) {
        seen.clear();
        exposed = false;
        MakeDictionary(30, indexed);
        form = std::make_unique<TForm1>();
        HoldRenderer();
        onExposed = [this] { QTimer::singleShot(300, form.get(), [this] { ReleaseRenderer(); }); };
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_EQ(seen, QStringList { QStringLiteral("window before start-up ended") })
            << seen.join(u'\n').toStdString();
        EXPECT_EQ(rowsAtExposure, 30) << (indexed ? "indexed" : "unindexed");
        EXPECT_FALSE(documentAtExposure);
        EXPECT_TRUE(form->FormShown());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Толковый словарь Ведарова"));
        // The designed place is the frame's, as when the window is shown without a start-up first.
        EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(183, 115))
            << form->geometry().x() << ',' << form->geometry().y();
        // The list was filled for the grid's laid-out height: before the layout the grid is too
        // small for the indexed fill, which then leaves the list empty.
        const auto* grid = form->findChild<WordGrid*>(QStringLiteral("StringGrid1"));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->RowCount(), 30) << (indexed ? "indexed" : "unindexed");
        EXPECT_EQ(grid->Row(), 0);
        EXPECT_GT(grid->Height(), 400);
        auto* view = form->findChild<ArticleView*>(QStringLiteral("Emb"));
        EXPECT_EQ(uitest::ShownHeadword(view), Entries(30)[0].headword);
        EXPECT_TRUE(form->findChild<SearchBox*>(QStringLiteral("ComboBox1"))->Text().isEmpty());
        onExposed = {};
        form.reset();
    }
}

// A word typed while the renderer makes its first document is taken at once, and its article,
// not the first entry's, is the one shown once the document exists.
TEST_F(FirstShowTest, AWordTypedWhileTheRendererWaitsIsTheArticleShownOnceReady)
{
    for (const bool indexed : { false, true }) {
        seen.clear();
        exposed = false;
        MakeDictionary(30, indexed);
        form = std::make_unique<TForm1>();
        auto* box = form->findChild<SearchBox*>(QStringLiteral("ComboBox1"));
        ASSERT_NE(box, nullptr);
        const QString word = Entries(30)[7].headword;
        QString typedBeforeDocument;
        HoldRenderer();
        onExposed = [&] {
            QTimer::singleShot(0, form.get(), [&] {
                for (QChar c : word.toLower())
                    QTest::sendKeyEvent(
                        QTest::Click, box->lineEdit(), Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
                typedBeforeDocument = box->Text();
                ReleaseRenderer();
            });
        };
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_EQ(typedBeforeDocument, word.toLower()) << (indexed ? "indexed" : "unindexed");
        EXPECT_TRUE(form->FormShown());
        auto* view = form->findChild<ArticleView*>(QStringLiteral("Emb"));
        EXPECT_EQ(uitest::ShownHeadword(view), word) << (indexed ? "indexed" : "unindexed");
        EXPECT_EQ(form->CurrentHeadword(), word);
        onExposed = {};
        form.reset();
    }
}

} // namespace
} // namespace brev::ui
