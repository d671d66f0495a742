#include "ui/MainForm.h"

#include "support/TempDictionary.h"
#include "ui/ErrorReporter.h"
#include "ui/WordGrid.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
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
            && form->windowHandle()->isExposed() && !seen.contains(u"window"))
            seen.append(form->FormShown() ? QStringLiteral("window") : QStringLiteral("window before start-up ended"));
        return false;
    }

    void MakeDictionary(int count, bool indexed)
    {
        dict = std::make_unique<TempDictionary>(Entries(count), indexed);
        ASSERT_TRUE(QDir::setCurrent(dict->Root()));
    }

    std::unique_ptr<TempDictionary> dict;
    std::unique_ptr<TForm1> form;
    QStringList seen;

private:
    QString savedDir_;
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

TEST_F(FirstShowTest, ARendererThatDiesBeforeTheFirstPageEndsTheProgramAfterItsMessage)
{
    MakeDictionary(3, true);
    form = std::make_unique<TForm1>();
    // The article pane's renderer dies before its first document: stopped as soon as it is
    // seen, so it can make none, then killed.
    QWebEnginePage* page = form->findChild<QWebEngineView*>()->page();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, page, [page, &watch] {
        const qint64 pid = page->renderProcessPid();
        if (pid <= 0)
            return;
        watch.stop();
        ::kill(static_cast<pid_t>(pid), SIGSTOP);
        QTimer::singleShot(300, page, [pid] { ::kill(static_cast<pid_t>(pid), SIGKILL); });
    });
    watch.start(1);
    QTimer::singleShot(0, form.get(), [this] { form->show(); });
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    safety.start(25000);
    const int result = QApplication::exec();
    safety.stop();
    QTest::qWait(200);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen, QStringList { QStringLiteral("message: Окно статьи не получило документ") })
        << seen.join(u'\n').toStdString();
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
    EXPECT_EQ(seen,
        (QStringList { QStringLiteral("message: История не будет сохраняться: CFiles/history.trv — не обычный файл"),
            QStringLiteral("window") }));
}

TEST_F(FirstShowTest, TheWindowReachesTheScreenWithStartUpDoneAndItsRealSize)
{
    for (const bool indexed : { false, true }) {
        seen.clear();
        MakeDictionary(30, indexed);
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_EQ(seen, QStringList { QStringLiteral("window") }) << seen.join(u'\n').toStdString();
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
        form.reset();
    }
}

} // namespace
} // namespace brev::ui
