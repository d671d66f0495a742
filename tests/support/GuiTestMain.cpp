#include <QApplication>

#include <gtest/gtest.h>
#include <unistd.h>

// GUI tests drive the real widgets; they run headless under the offscreen platform, also when a
// display is present, so that a run never depends on the desktop it happens to start from.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt WebEngine's sandbox cannot run as root, as on the build machines.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine wants the shared GL context set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
