#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

namespace brev::uitest {

// A window's control found by its object name, the name the window's design gives it; fails the
// test, and gives null, when the window has no such control of that class.
template <typename T> T* Control(const QObject& window, const char* name)
{
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << "no control " << name;
    return control;
}

} // namespace brev::uitest
