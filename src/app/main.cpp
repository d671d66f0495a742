#include "brev/Version.h"
#include "ui/ArticleView.h"
#include "ui/MainForm.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Answered before Qt WebEngine or a display is touched, so it works anywhere.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("brev %s\n", brev::Version);
            return 0;
        }
    }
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
