#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "ui/ArticleView.h"

#include <gtest/gtest.h>

namespace brev::uitest {

// Runs the event loop until the condition holds or the time is up; true when it holds.
// Unlike QTest::qWaitFor it never sleeps, so the web engine's work, which passes through this
// thread, goes on at full speed; and unlike the QTRY_ macros its result reaches GoogleTest.
template <typename Condition> bool WaitUntil(Condition&& condition, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The web view inside an article view, its page and the widget that takes its mouse and keys:
// what tests reach behind the view's own interface.
inline QWebEngineView* WebViewOf(const ui::ArticleView* view)
{
    return view->findChild<QWebEngineView*>();
}
inline QWebEnginePage* PageOf(const ui::ArticleView* view)
{
    return WebViewOf(view)->page();
}
inline QWidget* RenderWidgetOf(const ui::ArticleView* view)
{
    QWebEngineView* web = WebViewOf(view);
    return web->focusProxy() ? web->focusProxy() : web;
}

// Runs a script in the page and waits, dispatching events, for its value. It runs beside the
// viewer's own scripts, since the page's own world runs none.
inline QVariant RunJavaScript(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        result = value;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    EXPECT_TRUE(done) << "script did not answer: " << script.toStdString();
    return result;
}

// The bold text at the start of the article on show (its headword), once the page last requested
// is the one on show; "<no page>" when none comes.
inline QString ShownHeadword(ui::ArticleView* view)
{
    // A real event loop, not a polling wait: the web engine's work passes through this thread.
    QSignalSpy shown(view, &ui::ArticleView::PageShown);
    if (!view->PageReady() && !shown.wait(15000))
        return QStringLiteral("<no page>");
    return RunJavaScript(
        PageOf(view), QStringLiteral("(function(){var b=document.querySelector('b');return b?b.textContent:'';})()"))
        .toString();
}

} // namespace brev::uitest
