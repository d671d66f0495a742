// A trivial Qt window: what any Qt Widgets program pays to put a window on the screen. The
// benchmark's calibration of the machine for the window figures.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Толковый словарь"));
    label.resize(800, 600);
    label.show();
    return app.exec();
}
