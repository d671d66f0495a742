// The least a viewer of one page must do: a bare QWebEngineView in a window showing a page
// (argument 1, a file of HTML); a key press shows a second page (argument 2). The benchmark's
// yardstick for start-up, memory and typing. With --blank-first it shows an empty page first and
// the page once that has loaded. Without it, it shows its window while its page loads: the order
// the viewer's start-up takes.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QWebEngineView>

#include <utility>

namespace {

QString ReadPage(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class KeyFilter : public QObject {
public:
    KeyFilter(QWebEngineView* view, QString page)
        : view_(view)
        , page_(std::move(page))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            view_->setHtml(page_);
        return QObject::eventFilter(watched, event);
    }

private:
    QWebEngineView* view_;
    QString page_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 3)
        return 64;
    QWebEngineView view;
    KeyFilter filter(&view, ReadPage(argv[2]));
    app.installEventFilter(&filter);
    view.resize(800, 600);
    const QString page = ReadPage(argv[1]);
    if (argc > 3 && qstrcmp(argv[3], "--blank-first") == 0) {
        QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&view, page, done = false]() mutable {
            if (!std::exchange(done, true))
                view.setHtml(page);
        });
        view.setHtml(QString());
    } else {
        view.setHtml(page);
    }
    view.show();
    return app.exec();
}
