// Reading comfort's figures: how soon a theme or zoom switch reaches the screen, and whether going
// back shows an article as fast as a click in the list. Prints medians in milliseconds and the
// back/click ratio; run by hand (offscreen).
#include "support/TempDictionary.h"
#include "ui/ArticleView.h"
#include "ui/ComfortSettings.h"
#include "ui/MainForm.h"
#include "ui/ReadingComfort.h"
#include "ui/WebEngineEnvironment.h"
#include "ui/WordGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brev;

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Waits until the page has painted a frame after everything asked of it so far.
void WaitForFrame(QWebEnginePage* page)
{
    QEventLoop loop;
    // In the viewer's own world: the page's world runs no script.
    page->runJavaScript(
        QStringLiteral("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))"),
        QWebEngineScript::ApplicationWorld, [&](const QVariant&) { loop.quit(); });
    loop.exec();
}

void WaitShown(ui::ArticleView* view, QSignalSpy& spy)
{
    if (!view->PageReady())
        spy.wait(10000);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::PrepareWebEngineEnvironment();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);

    std::vector<test::Entry> entries;
    for (int i = 0; i < 40; ++i) {
        QString article = QStringLiteral("СЛОВО%1 — ").arg(i, 2, 10, QChar(u'0'));
        for (int k = 0; k < 60; ++k)
            article += QStringLiteral("длинное толкование <span class=\"zag\">пример</span> ");
        entries.push_back({ QStringLiteral("СЛОВО%1").arg(i, 2, 10, QChar(u'0')), article });
    }
    test::TempDictionary dict(entries);
    QDir::setCurrent(dict.Root());
    ui::TForm1 form;
    form.resize(772, 496);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    auto* view = form.findChild<ui::ArticleView*>(QStringLiteral("Emb"));
    auto* grid = form.findChild<ui::WordGrid*>(QStringLiteral("StringGrid1"));
    auto* comfort = form.findChild<ui::ReadingComfort*>(QStringLiteral("ReadingComfort"));
    QSignalSpy shown(view, &ui::ArticleView::PageShown);
    // The web view inside the article view, reached as a tester would.
    QWebEnginePage* page = view->findChild<QWebEngineView*>()->page();

    const int rounds = 15;
    std::vector<double> theme, zoom, click, back;
    QElapsedTimer clock;
    for (int r = 0; r < rounds; ++r) {
        clock.start();
        comfort->SetThemeChoice(r % 2 ? ui::ThemeChoice::Light : ui::ThemeChoice::Dark);
        WaitForFrame(page);
        theme.push_back(clock.nsecsElapsed() / 1e6);

        clock.start();
        comfort->SetZoom(r % 2 ? 1.0 : 2.0);
        WaitForFrame(page);
        zoom.push_back(clock.nsecsElapsed() / 1e6);

        // A click in the list, then back to the article before it: the same page work.
        clock.start();
        grid->SetRow(1 + r % 2);
        WaitShown(view, shown);
        WaitForFrame(page);
        click.push_back(clock.nsecsElapsed() / 1e6);

        clock.start();
        comfort->Back();
        WaitShown(view, shown);
        WaitForFrame(page);
        back.push_back(clock.nsecsElapsed() / 1e6);
        grid->SetRow(10 + r);
        WaitShown(view, shown);
    }
    std::printf("theme switch to frame   %7.1f ms (median of %d)\n", Median(theme), rounds);
    std::printf("zoom step to frame      %7.1f ms\n", Median(zoom));
    std::printf("list click to frame     %7.1f ms\n", Median(click));
    std::printf("back to frame           %7.1f ms\n", Median(back));
    std::printf("back / click            %7.2f\n", Median(back) / Median(click));
    return 0;
}
