#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace brev::uitest {

// Runs the event loop until the condition holds or the time is up; true when it holds.
// Unlike QTest::qWaitFor it never sleeps, so the web engine's work, which passes through this
// thread, goes on at full speed; and unlike the QTRY_ macros its result reaches GoogleTest.
template <typename Condition> bool WaitUntil(Condition&& condition, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace brev::uitest
