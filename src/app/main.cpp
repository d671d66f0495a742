#include "app/CommandLine.h"
#include "brev/Version.h"
#include "ui/ArticleView.h"
#include "ui/MainForm.h"

#include <QApplication>

#include <cstdio>
#include <iostream>
#include <optional>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Answered before Qt WebEngine or a display is touched, so --help and --version work anywhere.
    if (const std::optional<int> done = brev::app::HandleArguments(argc, argv, std::cout, std::cerr))
        return *done;
    // Qt WebEngine's sandbox cannot run as root; only then is it turned off.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("brev: running as root, so the article view runs without its sandbox\n", stderr);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QStringLiteral("brev"));
    QCoreApplication::setApplicationVersion(QLatin1String(brev::Version));
    QGuiApplication::setDesktopFileName(QStringLiteral("brev"));
    brev::ui::ArticleView::RegisterScheme();
    QApplication app(argc, argv);
    brev::ui::TForm1 Form1;
    Form1.show();
    return app.exec();
}
