#include "ui/ArticleView.h"

#include "dictionary/ArticlePage.h"
#include "ui/UrlOpener.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include "GuiWait.h"

#include <gtest/gtest.h>

namespace brev::ui {
namespace {

// Runs a script in the page and waits for its value.
QVariant RunJs(ArticleView& view, const QString& script)
{
    return uitest::RunJavaScript(uitest::PageOf(&view), script);
}

class ArticleViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.resize(500, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Shows a page and waits until it is the one on show.
    void Show(const QString& html)
    {
        QSignalSpy shown(&view, &ArticleView::PageShown);
        view.ShowHtml(html);
        if (!view.PageReady()) {
            ASSERT_TRUE(shown.wait(15000));
        }
    }

    QString BodyHtml()
    {
        return RunJs(view, QStringLiteral("document.body ? document.body.innerHTML : '<none>'")).toString();
    }

    // The centre of an element in the view's coordinates.
    QPoint CentreOf(const QString& id)
    {
        const QVariantList box = RunJs(view,
            QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                           "return [r.left+r.width/2, r.top+r.height/2];})()")
                .arg(id))
                                     .toList();
        return box.size() == 2 ? QPoint(int(box[0].toDouble()), int(box[1].toDouble())) : QPoint();
    }

    QWidget* RenderWidget() { return uitest::RenderWidgetOf(&view); }

    ArticleView view;
};

TEST_F(ArticleViewTest, NoSelectionBeforeTheFirstDocument)
{
    EXPECT_FALSE(view.HasDocument());
    EXPECT_EQ(view.GetSelectedText(), QString());
}

TEST_F(ArticleViewTest, FirstEmptyPageGivesAnEmptyDocument)
{
    view.ShowHtml(QString()); // waits for the document itself
    ASSERT_TRUE(view.HasDocument());
    EXPECT_TRUE(view.PageReady());
    EXPECT_EQ(BodyHtml(), QString());
    EXPECT_EQ(view.GetSelectedText(), QString());
}

TEST_F(ArticleViewTest, ARequestReturnsAtOnceAndTheWaitBringsTheFirstDocument)
{
    view.RequestHtml(QStringLiteral("<p>первая</p>"));
    EXPECT_FALSE(view.HasDocument()); // work can run here while the renderer starts
    view.WaitForFirstDocument();
    ASSERT_TRUE(view.HasDocument());
    EXPECT_EQ(BodyHtml(), QStringLiteral("<p>первая</p>"));
    // Once there is a document the wait returns at once, and a request is shown as ShowHtml's.
    view.WaitForFirstDocument();
    QSignalSpy shown(&view, &ArticleView::PageShown);
    view.RequestHtml(QStringLiteral("<p>вторая</p>"));
    ASSERT_TRUE(shown.wait(15000));
    EXPECT_EQ(BodyHtml(), QStringLiteral("<p>вторая</p>"));
}

// At start-up the blank first document is asked for, then the first article before the engine has
// fetched that document: the article comes as the first document, with no second load after it.
TEST_F(ArticleViewTest, APageAskedForBeforeTheLoadFetchedItsOwnTakesItsPlace)
{
    QSignalSpy finished(uitest::PageOf(&view), &QWebEnginePage::loadFinished);
    view.RequestHtml(QString());
    view.RequestHtml(QStringLiteral("<p>первая статья</p>"));
    view.WaitForFirstDocument();
    ASSERT_TRUE(view.PageReady());
    QTest::qWait(300); // a second load would end here
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(BodyHtml(), QStringLiteral("<p>первая статья</p>"));
}

TEST_F(ArticleViewTest, AHiddenViewsPageCountsAsVisibleOnlyWhileItsFirstDocumentIsAwaited)
{
    // As at start-up: the window is not on the screen yet while its first document is awaited,
    // and that renderer must not run as a background one.
    ArticleView hidden;
    hidden.resize(300, 200);
    hidden.RequestHtml(QString());
    EXPECT_TRUE(uitest::PageOf(&hidden)->isVisible());
    hidden.WaitForFirstDocument();
    ASSERT_TRUE(hidden.HasDocument());

    // Afterwards the view's own visibility holds: a page hidden with its view stays hidden
    // through later pages.
    hidden.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hidden));
    hidden.hide();
    EXPECT_FALSE(uitest::PageOf(&hidden)->isVisible());
    QSignalSpy shown(&hidden, &ArticleView::PageShown);
    hidden.ShowHtml(QStringLiteral("<p>вторая</p>"));
    ASSERT_TRUE(shown.wait(15000));
    EXPECT_FALSE(uitest::PageOf(&hidden)->isVisible());
}

TEST_F(ArticleViewTest, TwoPagesInARowLeaveOnlyTheSecond)
{
    view.ShowHtml(QString());
    QSignalSpy shown(&view, &ArticleView::PageShown);
    view.ShowHtml(QStringLiteral("<html><body><p>первая</p></body></html>"));
    view.ShowHtml(QStringLiteral("<html><body><p>вторая</p></body></html>"));
    ASSERT_TRUE(shown.wait(15000));
    QTest::qWait(300); // a late first page would show up here
    EXPECT_EQ(BodyHtml(), QStringLiteral("<p>вторая</p>"));

    // And once more on a document that already has a page: it is replaced, not appended to.
    Show(QStringLiteral("<p>третья</p>"));
    EXPECT_EQ(BodyHtml(), QStringLiteral("<p>третья</p>"));
    Show(QString());
    EXPECT_EQ(BodyHtml(), QString());
}

TEST_F(ArticleViewTest, APageRequestedWhileTheLastStillLoadsIsTheOneShownAndReported)
{
    // As when letters are typed fast: the next page is asked for at every moment of the last
    // one's load. The newest page must end on show and be reported; an older one never may.
    Show(QString());
    for (int delayMs = 0; delayMs <= 40; delayMs += 2) {
        SCOPED_TRACE(delayMs);
        const QString older = QStringLiteral("<p>older %1</p>").arg(delayMs);
        const QString newer = QStringLiteral("<p>newer %1</p>").arg(delayMs);
        view.RequestHtml(older);
        QTest::qWait(delayMs);
        QSignalSpy shown(&view, &ArticleView::PageShown);
        view.RequestHtml(newer);
        ASSERT_TRUE(view.PageReady() || shown.wait(15000));
        EXPECT_EQ(BodyHtml(), newer);
    }
}

// The engine may stop the load that follows a refused link (the next page of a search): the page
// asked for is loaded once more, not left unshown behind the old one.
TEST_F(ArticleViewTest, ALoadTheEngineStopsIsStartedOnceMore)
{
    Show(QStringLiteral("<p>первая</p>"));
    QWebEnginePage* page = uitest::PageOf(&view);
    int stops = 0;
    const QMetaObject::Connection stopper
        = QObject::connect(page, &QWebEnginePage::loadingChanged, page, [&](const QWebEngineLoadingInfo& info) {
              if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus && stops++ == 0)
                  page->triggerAction(QWebEnginePage::Stop);
          });
    QSignalSpy shown(&view, &ArticleView::PageShown);
    view.RequestHtml(QStringLiteral("<p>вторая</p>"));
    ASSERT_TRUE(view.PageReady() || shown.wait(15000));
    QObject::disconnect(stopper);
    EXPECT_EQ(stops, 2); // stopped once, then loaded again
    EXPECT_EQ(BodyHtml(), QStringLiteral("<p>вторая</p>"));
}

TEST_F(ArticleViewTest, ScriptSelectionComesBackUntrimmed)
{
    Show(QStringLiteral("<html><body><span id=\"s\" style=\"white-space:pre\">  двойной щелчок \n</span>"
                        "<p>дальше</p></body></html>"));
    EXPECT_EQ(view.GetSelectedText(), QString()); // a document, nothing selected

    QSignalSpy selection(uitest::WebViewOf(&view), &QWebEngineView::selectionChanged);
    RunJs(view,
        QStringLiteral("var r=document.createRange();r.selectNodeContents(document.getElementById('s'));"
                       "var s=window.getSelection();s.removeAllRanges();s.addRange(r);"));
    EXPECT_TRUE(
        uitest::WaitUntil([&] { return view.GetSelectedText() == QStringLiteral("  двойной щелчок \n"); }, 10000));
    // Reading it changes nothing.
    EXPECT_EQ(view.GetSelectedText(), QStringLiteral("  двойной щелчок \n"));

    // A new page carries no selection, also before it has replaced the old one.
    view.ShowHtml(QStringLiteral("<p>новая</p>"));
    EXPECT_EQ(view.GetSelectedText(), QString());
    QSignalSpy shown(&view, &ArticleView::PageShown);
    if (!view.PageReady()) {
        ASSERT_TRUE(shown.wait(15000));
    }
    QTest::qWait(200);
    EXPECT_EQ(view.GetSelectedText(), QString());
}

TEST_F(ArticleViewTest, TheArticleScriptRunsAndCyrillicSurvives)
{
    const QString article = QStringLiteral("слово <span class=\"line\" id=\"t\" onclick=\"pod_cat('more')\">ещё</span>"
                                           "<div id=\"more\" style=\"display:none\">подробности</div>");
    Show(ComposeArticlePage(article, u"слово"));
    EXPECT_EQ(
        RunJs(view, QStringLiteral("document.querySelector('b').textContent")).toString(), QStringLiteral("слово"));
    QTest::mouseClick(RenderWidget(), Qt::LeftButton, {}, CentreOf(QStringLiteral("t")));
    EXPECT_TRUE(uitest::WaitUntil(
        [&] {
            return RunJs(view, QStringLiteral("document.getElementById('more').style.display")).toString()
                == QStringLiteral("block");
        },
        10000));
}

TEST_F(ArticleViewTest, LoadsNothingFromTheNetworkOrTheFileSystem)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.css"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("body{color:red}");
    }
    const QString web = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
    Show(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"%1a.css\">"
                        "<link rel=\"stylesheet\" href=\"file://%2\"></head><body>"
                        "<img src=\"%1b.png\"><script src=\"%1c.js\"></script>"
                        "<img id=\"f\" src=\"file://%2\" onerror=\"document.title='refused'\">"
                        "<iframe src=\"%1d.html\"></iframe>"
                        "<script>fetch('%1e').catch(function(){});</script>текст</body></html>")
             .arg(web, file));
    QTest::qWait(1000);
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_FALSE(server.waitForNewConnection(200));
    EXPECT_EQ(RunJs(view,
                  QStringLiteral("(function(){var f=document.getElementById('f');"
                                 "return f.complete && f.naturalWidth === 0 ? 'refused' : 'loaded';})()"))
                  .toString(),
        QStringLiteral("refused"));
    EXPECT_NE(RunJs(view, QStringLiteral("getComputedStyle(document.body).color")).toString(),
        QStringLiteral("rgb(255, 0, 0)"));
}

TEST_F(ArticleViewTest, WebLinksOpenOutsideAndEverythingElseIsRefused)
{
    QList<QUrl> opened;
    SetUrlOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    Show(QStringLiteral("<html><body><p><a id=\"web\" href=\"https://example.org/слово\">веб</a></p>"
                        "<p><a id=\"file\" href=\"file:///etc/hostname\">файл</a></p>"
                        "<p><a id=\"blank\" target=\"_blank\" href=\"http://example.org/new\">окно</a></p>"
                        "<p><a id=\"jump\" href=\"#bottom\">вниз</a></p>"
                        "<div style=\"height:3000px\"></div><p id=\"bottom\">низ</p></body></html>"));
    const QUrl page = uitest::PageOf(&view)->url();

    QTest::mouseClick(RenderWidget(), Qt::LeftButton, {}, CentreOf(QStringLiteral("web")));
    EXPECT_TRUE(uitest::WaitUntil([&] { return opened.size() == 1; }, 10000));
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/слово")));

    QTest::mouseClick(RenderWidget(), Qt::LeftButton, {}, CentreOf(QStringLiteral("blank")));
    EXPECT_TRUE(uitest::WaitUntil([&] { return opened.size() == 2; }, 10000));
    EXPECT_EQ(opened[1], QUrl(QStringLiteral("http://example.org/new")));

    QTest::mouseClick(RenderWidget(), Qt::LeftButton, {}, CentreOf(QStringLiteral("file")));
    QTest::qWait(500);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(uitest::PageOf(&view)->url(), page);
    EXPECT_NE(BodyHtml().indexOf(QStringLiteral("низ")), -1);

    // A jump inside the page stays allowed.
    QTest::mouseClick(RenderWidget(), Qt::LeftButton, {}, CentreOf(QStringLiteral("jump")));
    EXPECT_TRUE(
        uitest::WaitUntil([&] { return RunJs(view, QStringLiteral("window.scrollY")).toDouble() > 1000; }, 10000));
    EXPECT_EQ(opened.size(), 2);
    SetUrlOpener({});
}

TEST_F(ArticleViewTest, ALinkToAnotherWordAsksForItsLookupAndKeepsThePage)
{
    QStringList asked;
    QObject::connect(&view, &ArticleView::LookupRequested, [&](const QString& word) { asked.append(word); });
    Show(QStringLiteral("<html><body><p>См. <a id=\"ref\" class=\"ref\" href=\"brev-lookup:%D1%80%D0%B5%D1%87%D1%8C%20"
                        "%D0%B8%20%D1%8F%D0%B7%D1%8B%D0%BA\">речь и язык</a></p></body></html>"));
    const QUrl page = uitest::PageOf(&view)->url();
    QTest::mouseClick(RenderWidget(), Qt::LeftButton, {}, CentreOf(QStringLiteral("ref")));
    EXPECT_TRUE(uitest::WaitUntil([&] { return asked.size() == 1; }, 10000));
    EXPECT_EQ(asked, QStringList { QStringLiteral("речь и язык") });
    QTest::qWait(300);
    EXPECT_EQ(uitest::PageOf(&view)->url(), page);
}

TEST_F(ArticleViewTest, RightClickAsksForOurMenuInsteadOfTheBrowsers)
{
    Show(QStringLiteral("<p id=\"p\">статья</p>"));
    QSignalSpy asked(&view, &ArticleView::ContextMenuRequested);
    const QPoint at = CentreOf(QStringLiteral("p"));
    QTest::mousePress(RenderWidget(), Qt::RightButton, {}, at);
    QTest::mouseRelease(RenderWidget(), Qt::RightButton, {}, at);
    ASSERT_TRUE(asked.count() > 0 || asked.wait(10000));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ArticleViewTest, CtrlNNeverReachesThePage)
{
    Show(QStringLiteral("<html><body><p>статья</p></body></html>"));
    RunJs(view,
        QStringLiteral("window.keys='';"
                       "document.addEventListener('keydown',function(e){window.keys+=(e.ctrlKey?'^':'')+e.key;});"));
    view.SetFocusToDoc();
    EXPECT_TRUE(uitest::WaitUntil([&] { return RenderWidget()->hasFocus(); }, 5000));
    QTest::keyClick(RenderWidget(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(RenderWidget(), Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(RenderWidget(), Qt::Key_A);
    EXPECT_TRUE(
        uitest::WaitUntil([&] { return RunJs(view, QStringLiteral("window.keys")).toString().endsWith(u'a'); }, 10000));
    const QString keys = RunJs(view, QStringLiteral("window.keys")).toString();
    EXPECT_EQ(keys.indexOf(QStringLiteral("^n"), 0, Qt::CaseInsensitive), -1) << keys.toStdString();
    EXPECT_NE(keys.indexOf(QStringLiteral("^m")), -1) << keys.toStdString();
}

TEST_F(ArticleViewTest, TabNeverEntersTheView)
{
    EXPECT_FALSE(view.focusPolicy() & Qt::TabFocus);
    Show(QStringLiteral("<p>статья</p>"));
    for (QWidget* w : view.findChildren<QWidget*>())
        EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << w->metaObject()->className();
}

TEST_F(ArticleViewTest, ScriptErrorsAreSilent)
{
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { logged.append(m); });
    Show(QStringLiteral("<html><body><p>статья</p><script>noSuchFunction();</script>"
                        "<script>console.error('шум');document.title='дальше';</script></body></html>"));
    // The page's scripts are inert; the viewer's own world may still fail.
    RunJs(view, QStringLiteral("console.error('шум'); noSuchFunction();"));
    RunJs(view, QStringLiteral("document.title='дальше'"));
    EXPECT_TRUE(uitest::WaitUntil([&] { return uitest::PageOf(&view)->title() == QStringLiteral("дальше"); }, 10000));
    qInstallMessageHandler(previous);
    for (const QString& m : logged)
        EXPECT_EQ(m.indexOf(QStringLiteral("noSuchFunction")), -1) << m.toStdString();
}

} // namespace
} // namespace brev::ui
