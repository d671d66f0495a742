// The viewer's search in the articles: the time from a click on its button to the first results
// page painted, on a dictionary given as the folder that holds brev/ with its brev.fts (the
// million-entry data). Prints the median and the worst of several rounds per query, in
// milliseconds of wall time, and when the count of a common word's many matches, which follows
// the page, is on it; offscreen. bench/run runs it on the dictionary fulltext_bench keeps and makes
// the worst median a row of its table. Target: at most 100 ms to the page.
#include "ui/ArticleView.h"
#include "ui/ErrorReporter.h"
#include "ui/FullTextPane.h"
#include "ui/MainForm.h"
#include "ui/SearchBox.h"
#include "ui/WebEngineEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brev;

namespace {

// Waits until the page has painted a frame after everything asked of it so far.
void WaitForFrame(QWebEnginePage* page)
{
    QEventLoop loop;
    page->runJavaScript(
        QStringLiteral("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))"),
        QWebEngineScript::ApplicationWorld, [&](const QVariant&) { loop.quit(); });
    loop.exec();
}

// Waits until the page says how many it found (the count of a common word comes after the page).
bool WaitForCount(QWebEnginePage* page)
{
    for (int k = 0; k < 1000; ++k) {
        QEventLoop loop;
        bool counting = true;
        page->runJavaScript(QStringLiteral("document.body.innerText.indexOf('больше') >= 0"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                counting = v.toBool();
                loop.quit();
            });
        loop.exec();
        if (!counting)
            return true;
        QTest::qWait(5);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fulltext_view_bench DIR (the folder that holds brev/)\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::PrepareWebEngineEnvironment();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // DIR is resolved before the working folder changes, so that a relative one is found.
    const QString dictionary = QDir(QString::fromLocal8Bit(argv[1])).absoluteFilePath(QStringLiteral("brev"));
    if (!QFileInfo(dictionary).isDir()) {
        std::fprintf(stderr, "fulltext_view_bench: no brev/ in %s\n", argv[1]);
        return 2;
    }
    // A message would wait for a click no one gives (bench/run runs this unattended): print it.
    ui::SetMessageSink(
        [](const ui::MessageBoxRequest& r) { std::fprintf(stderr, "%s\n", r.text.toLocal8Bit().constData()); });
    // The history goes to a folder of its own; the dictionary is read from DIR.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QFile::link(dictionary, QStringLiteral("brev"));

    ui::TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form) || !form.FormShown())
        return 1;
    auto* view = form.findChild<ui::ArticleView*>(QStringLiteral("Emb"));
    auto* box = form.findChild<ui::SearchBox*>(QStringLiteral("ComboBox1"));
    auto* button = form.findChild<QToolButton*>(QStringLiteral("SpeedButtonFullText"));
    QWebEnginePage* page = view->findChild<QWebEngineView*>()->page();

    const QString queries[] = { QStringLiteral("лошадь"), QStringLiteral("дорога человек"),
        QStringLiteral("\"человека дороги\""), QStringLiteral("маш*"), QStringLiteral("книгами") };
    std::printf("viewer: the first results page painted after a click on the button\n");
    bool holds = true;
    for (const QString& text : queries) {
        std::vector<double> ms;
        std::vector<double> query;
        std::vector<double> counted;
        for (int round = 0; round < 7; ++round) {
            box->SetText(text);
            QSignalSpy shown(view, &ui::ArticleView::PageShown);
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(button, Qt::LeftButton);
            // The click returns once the results are found and the page is asked for.
            query.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (!view->PageReady() && !shown.wait(10000))
                return 1;
            WaitForFrame(page);
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            // The reader's next search comes after the count is in.
            if (!WaitForCount(page))
                return 1;
            counted.push_back(double(clock.nsecsElapsed()) / 1e6);
            // An article between rounds, as a reader would have.
            box->SetText(QString());
            view->ShowHtml(QStringLiteral("<p>x</p>"));
            QSignalSpy back(view, &ui::ArticleView::PageShown);
            if (!view->PageReady())
                back.wait(10000);
        }
        std::sort(ms.begin(), ms.end());
        std::sort(query.begin(), query.end());
        std::sort(counted.begin(), counted.end());
        // The first round opens the index; the figure is the median of all.
        std::printf("  %-22s median %6.1f ms, worst %6.1f ms (first open included); of which search and page %6.1f ms; "
                    "the count on the page after %6.1f ms\n",
            text.toUtf8().constData(), ms[ms.size() / 2], ms.back(), query[query.size() / 2],
            counted[counted.size() / 2]);
        holds = holds && ms[ms.size() / 2] <= 100;
    }
    std::printf("  target: median <= 100 ms: %s\n", holds ? "holds" : "FAILS");
    return 0;
}
