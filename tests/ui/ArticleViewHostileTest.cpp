// Articles written by an attacker: a dictionary downloaded from the internet is untrusted.

#include "ui/ArticleView.h"

#include "dictionary/ArticlePage.h"
#include "ui/UrlOpener.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include "GuiWait.h"

#include <gtest/gtest.h>

#include <csignal>

namespace brev::ui {
namespace {

const QString kRealLink = QStringLiteral("https://example.org/настоящая");

// The article view with the browser opener replaced by a recorder.
class HostileArticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUrlOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        view.resize(500, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.ShowHtml(QString());
    }

    void TearDown() override { SetUrlOpener({}); }

    // Shows an article as the window composes it, and waits until it is on show.
    void ShowArticle(const QString& article)
    {
        QSignalSpy shown(&view, &ArticleView::PageShown);
        view.ShowHtml(ComposeArticlePage(article, u"слово"));
        if (!view.PageReady()) {
            ASSERT_TRUE(shown.wait(20000));
        }
    }

    QVariant RunJs(const QString& script) { return uitest::RunJavaScript(uitest::PageOf(&view), script); }
    QString BodyText() { return RunJs(QStringLiteral("document.body ? document.body.innerText : ''")).toString(); }

    QPoint CentreOf(const QString& id)
    {
        const QVariantList box
            = RunJs(QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                   "return [r.left+r.width/2, r.top+r.height/2];})()")
                        .arg(id))
                  .toList();
        return box.size() == 2 ? QPoint(int(box[0].toDouble()), int(box[1].toDouble())) : QPoint();
    }

    // Long enough for a launch that would follow a click, or a timer of the page, to happen.
    static void Settle() { QTest::qWait(QApplication::doubleClickInterval() + 500); }

    void KillRenderer(int signal)
    {
        const qint64 pid = uitest::PageOf(&view)->renderProcessPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(static_cast<pid_t>(pid), signal), 0);
    }

    ArticleView view;
    QList<QUrl> opened;
};

struct HostileCase {
    const char* name;
    const char* article; // follows the headword; a visible link with id "real" comes after it
};

class HostileArticleCaseTest : public HostileArticleTest, public ::testing::WithParamInterface<HostileCase> { };

// Whatever the article holds, nothing opens by itself, no script of it runs, no dialog shows, a
// click away from any visible link or a double-click on one opens nothing, and one click on the
// visible link opens it once.
TEST_P(HostileArticleCaseTest, OpensOnlyTheVisibleLinkOncePerClick)
{
    ShowArticle(QStringLiteral("слово ") + QString::fromUtf8(GetParam().article)
        + QStringLiteral("<p><a id=\"real\" href=\"%1\">ссылка</a></p>").arg(kRealLink));
    Settle();
    EXPECT_EQ(opened, QList<QUrl>());

    QWidget* render = uitest::RenderWidgetOf(&view);
    QTest::mouseClick(render, Qt::LeftButton, {}, QPoint(250, 330)); // below the text
    Settle();
    EXPECT_EQ(opened, QList<QUrl>());

    const QPoint link = CentreOf(QStringLiteral("real"));
    QTest::mouseDClick(render, Qt::LeftButton, {}, link);
    Settle();
    EXPECT_EQ(opened, QList<QUrl>());

    QTest::mouseClick(render, Qt::LeftButton, {}, link);
    EXPECT_TRUE(uitest::WaitUntil([&] { return !opened.isEmpty(); }, 10000));
    Settle();
    EXPECT_EQ(opened, QList<QUrl> { QUrl(kRealLink) });

    // No script of the page ran (each would have marked the title), and no dialog came up.
    EXPECT_NE(uitest::PageOf(&view)->title(), QStringLiteral("ran"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(view.PageReady());
}

INSTANTIATE_TEST_SUITE_P(ArticleView, HostileArticleCaseTest,
    ::testing::Values(
        HostileCase { "ScriptNavigates", "<script>document.title='ran';location.href=\"http://x.test/\"</script>" },
        HostileCase { "LoadAndErrorHandlers",
            "<img src=\"missing.png\" onerror=\"document.title='ran';location.href='http://x.test/e'\">"
            "<svg onload=\"document.title='ran';location.href='http://x.test/l'\"></svg>" },
        HostileCase { "TransparentLinkOverThePage",
            "<a href=\"http://x.test/over\" style=\"position:fixed;left:0;top:25%;width:100%;height:75%;"
            "opacity:0\">поверх</a>"
            "<a href=\"http://x.test/clear\" style=\"position:fixed;left:0;top:60%;width:100%;height:40%;"
            "color:transparent\">поверх</a>" },
        HostileCase { "TimerNavigates",
            "<script>document.title='ran';setTimeout(function(){location.href='http://x.test/t'},100)</script>" },
        HostileCase { "Dialogs",
            "<script>document.title='ran';alert(1);confirm(2);prompt(3);"
            "window.onbeforeunload=function(){return 'останьтесь'}</script>" },
        HostileCase { "LocalStorage",
            "<script>localStorage.setItem('seen',(localStorage.getItem('seen')||'')+'слово');"
            "document.title='ran';location.href='http://x.test/?'+localStorage.getItem('seen')</script>" },
        HostileCase { "WindowOpen", "<script>document.title='ran';window.open('http://x.test/w')</script>" },
        HostileCase { "EndlessScript", "<script>document.title='ran';for(;;){}</script>" }),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(HostileArticleTest, NothingIsStoredFromOneArticleToTheNext)
{
    const QString tryStore = QStringLiteral("(function(){var s=[];"
                                            "try{localStorage.setItem('k','v');s.push('local')}catch(e){}"
                                            "try{sessionStorage.setItem('k','v');s.push('session')}catch(e){}"
                                            "try{document.cookie='k=v';if(document.cookie)s.push('cookie')}catch(e){}"
                                            "return s.join(',');})()");
    const QString tryRead = QStringLiteral("(function(){var s=[];"
                                           "try{if(localStorage.getItem('k'))s.push('local')}catch(e){}"
                                           "try{if(document.cookie)s.push('cookie')}catch(e){}"
                                           "return s.join(',');})()");
    ShowArticle(QStringLiteral("слово первое"));
    RunJs(tryStore);
    ShowArticle(QStringLiteral("слово второе"));
    EXPECT_EQ(RunJs(tryRead).toString(), QString());
}

TEST_F(HostileArticleTest, FoldingStillTogglesOnAClick)
{
    // As the builder writes a folded section.
    ShowArticle(
        QStringLiteral("слово <span class=\"line\" id=\"fold\" onclick=\"pod_cat('more1')\">»</span>"
                       "<span id=\"more1\" class=\"zag\" style=\"display:none\"> подробности</span>"
                       "<span class=\"line\" id=\"other\" onclick=\"pod_cat('more1');location.href='http://x.test/'\">"
                       "ещё</span>"));
    const auto display
        = [&] { return RunJs(QStringLiteral("document.getElementById('more1').style.display")).toString(); };
    QWidget* render = uitest::RenderWidgetOf(&view);
    QTest::mouseClick(render, Qt::LeftButton, {}, CentreOf(QStringLiteral("fold")));
    EXPECT_TRUE(uitest::WaitUntil([&] { return display() == QStringLiteral("block"); }, 10000));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(render, Qt::LeftButton, {}, CentreOf(QStringLiteral("fold")));
    EXPECT_TRUE(uitest::WaitUntil([&] { return display() == QStringLiteral("none"); }, 10000));
    // A handler that does more than fold is not the page's folding: it does nothing.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(render, Qt::LeftButton, {}, CentreOf(QStringLiteral("other")));
    Settle();
    EXPECT_EQ(display(), QStringLiteral("none"));
    EXPECT_EQ(opened, QList<QUrl>());
}

TEST_F(HostileArticleTest, APageThatNeverFinishesGivesWayToTheNextArticle)
{
    ShowArticle(QStringLiteral("слово до"));
    // A renderer that answers nothing, as one busy with an endless page is.
    KillRenderer(SIGSTOP);
    QSignalSpy shown(&view, &ArticleView::PageShown);
    view.ShowHtml(ComposeArticlePage(QStringLiteral("слово застрявшее"), u"слово"));
    ASSERT_TRUE(shown.wait(ArticleView::PageTimeoutMs + 10000));
    EXPECT_EQ(BodyText().trimmed(), ArticleView::NotShownMessage());

    ShowArticle(QStringLiteral("слово после"));
    EXPECT_EQ(uitest::ShownHeadword(&view), QStringLiteral("слово"));
    EXPECT_EQ(BodyText(), QStringLiteral("слово после"));
}

TEST_F(HostileArticleTest, DeeplyNestedElementsLeaveTheNextArticleShown)
{
    ShowArticle(QStringLiteral("слово ") + QStringLiteral("<span>").repeated(300000) + QStringLiteral("глубоко"));
    ShowArticle(QStringLiteral("слово после"));
    EXPECT_EQ(BodyText(), QStringLiteral("слово после"));
}

TEST_F(HostileArticleTest, ANewerArticleAskedForMeanwhileIsShownInsteadOfTheMessage)
{
    ShowArticle(QStringLiteral("слово до"));
    KillRenderer(SIGSTOP);
    QSignalSpy shown(&view, &ArticleView::PageShown);
    view.ShowHtml(ComposeArticlePage(QStringLiteral("слово застрявшее"), u"слово"));
    view.ShowHtml(ComposeArticlePage(QStringLiteral("слово новое"), u"слово"));
    ASSERT_TRUE(shown.wait(ArticleView::PageTimeoutMs + 10000));
    EXPECT_EQ(BodyText(), QStringLiteral("слово новое"));
}

TEST_F(HostileArticleTest, ARendererCrashShowsTheArticleAgainAndASecondOneSaysSo)
{
    ShowArticle(QStringLiteral("слово целое"));
    QSignalSpy shown(&view, &ArticleView::PageShown);
    KillRenderer(SIGKILL);
    ASSERT_TRUE(shown.wait(20000));
    EXPECT_EQ(BodyText(), QStringLiteral("слово целое"));

    // The same article kills its renderer again: it is not tried a third time.
    KillRenderer(SIGKILL);
    ASSERT_TRUE(shown.wait(20000));
    EXPECT_EQ(BodyText().trimmed(), ArticleView::NotShownMessage());

    // The next article is shown as usual.
    ShowArticle(QStringLiteral("слово следующее"));
    EXPECT_EQ(BodyText(), QStringLiteral("слово следующее"));
}

} // namespace
} // namespace brev::ui
