#include "ui/WebEngineEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// GUI tests drive the real widgets; they run headless under the offscreen platform, also when a
// display is present, so that a run never depends on the desktop it happens to start from. The
// article view's engine starts as the program starts it (software compositing, no sandbox as root).
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    brev::ui::PrepareWebEngineEnvironment();
    // The viewer's settings (zoom, theme) of whoever runs the tests neither reach them nor are
    // written by them.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
