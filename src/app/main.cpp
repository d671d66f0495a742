#include "app/CommandLine.h"
#include "brev/Version.h"
#include "ui/ArticleView.h"
#include "ui/MainForm.h"
#include "ui/ProgramIcon.h"
#include "ui/WebEngineEnvironment.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

int main(int argc, char** argv)
{
    // Answered before Qt WebEngine or a display is touched, so --help and --version work anywhere.
    if (const std::optional<int> done = brev::app::HandleArguments(argc, argv, std::cout, std::cerr))
        return *done;
    // The article view's engine: software compositing, quiet, and without its sandbox as root,
    // where it cannot run.
    if (brev::ui::PrepareWebEngineEnvironment())
        std::fputs("brev: running as root, so the article view runs without its sandbox\n", stderr);
    QCoreApplication::setApplicationName(QStringLiteral("brev"));
    QCoreApplication::setApplicationVersion(QLatin1String(brev::Version));
    QGuiApplication::setDesktopFileName(QStringLiteral("brev"));
    brev::ui::ArticleView::RegisterScheme();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(brev::ui::ProgramIcon()); // the message boxes' too
    brev::ui::TForm1 Form1;
    Form1.show();
    const int code = app.exec();
    // All the program keeps is written by now: the history when the window closed, and the article
    // view stores nothing. Taking the windows down would only give memory back, which with a long
    // history (a string per entry) takes longer than the save. The engine's helper processes end
    // when this one does.
    std::fflush(nullptr);
    std::_Exit(code);
}
