#include <QApplication>

#include <gtest/gtest.h>

// GUI tests drive the real widgets; they run headless under the offscreen platform.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
