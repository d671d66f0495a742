#include "ui/ArticleView.h"
#include "ui/MainForm.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Qt WebEngine's sandbox cannot run as root; only then is it turned off.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("brev: running as root, so the article view runs without its sandbox\n", stderr);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    brev::ui::ArticleView::RegisterScheme();
    QApplication app(argc, argv);
    brev::ui::TForm1 Form1;
    Form1.show();
    return app.exec();
}
