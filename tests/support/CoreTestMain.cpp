#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests of the store and the tool need an application object for Qt's file and text classes.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
