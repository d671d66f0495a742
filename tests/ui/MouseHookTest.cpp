#include "ui/MouseHook.h"
#include "lookup/LookupText.h"
#include "ui/ArticleRect.h"
#include "ui/ArticleView.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace brev::ui {
namespace {

// A widget that counts the double-clicks that reach it and keeps the last one's position.
class ClickTarget : public QWidget {
public:
    using QWidget::QWidget;
    int doubleClicks = 0;
    QPoint lastPos;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        ++doubleClicks;
        lastPos = event->position().toPoint();
        QWidget::mouseDoubleClickEvent(event);
    }
};

// A window at a known place on the screen with the "article view" at a known place inside it,
// a long timer for the hook to arm, and the hook installed.
class MouseHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->setGeometry(50, 60, 420, 300);
        view = new ClickTarget(window.get());
        view->setGeometry(100, 20, 200, 150);
        other = new ClickTarget(window.get());
        other->setGeometry(0, 200, 420, 100);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The view's screen rectangle, reckoned from the window's client geometry rather than
        // through mapToGlobal.
        origin = window->geometry().topLeft() + QPoint(100, 20);

        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10000);
        hook = std::make_unique<MouseHook>(view, &timer);
        ASSERT_TRUE(hook->Install());
    }

    void TearDown() override
    {
        hook.reset();
        window.reset();
    }

    // A double-click with the cursor at a screen position, delivered through the window system
    // at a window position (by default the centre of `other`, away from the view).
    void DoubleClickAt(QPoint cursor, Qt::MouseButton button = Qt::LeftButton, QPoint windowPos = { 10, 250 })
    {
        QCursor::setPos(cursor);
        QTest::mouseDClick(window->windowHandle(), button, {}, windowPos);
    }

    std::unique_ptr<QWidget> window;
    ClickTarget* view = nullptr;
    ClickTarget* other = nullptr;
    QPoint origin;
    QTimer timer;
    std::unique_ptr<MouseHook> hook;
};

TEST(ArticleRectTest, BoundsAreTheViewsScreenEdgesWithRightAndBottomPastTheView)
{
    QWidget window;
    window.setGeometry(30, 40, 300, 200);
    auto* view = new QWidget(&window);
    view->setGeometry(25, 7, 120, 90);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint topLeft = window.geometry().topLeft() + QPoint(25, 7);
    const ArticleBounds b = ArticleRect(*view);
    EXPECT_EQ(b.Left, topLeft.x());
    EXPECT_EQ(b.Top, topLeft.y());
    EXPECT_EQ(b.Right, topLeft.x() + 120);
    EXPECT_EQ(b.Bottom, topLeft.y() + 90);

    // The rectangle follows the view as the layout changes.
    view->resize(60, 30);
    window.move(window.pos() + QPoint(11, 13));
    QTest::qWait(10);
    const ArticleBounds moved = ArticleRect(*view);
    EXPECT_EQ(moved.Left, window.geometry().left() + 25);
    EXPECT_EQ(moved.Right - moved.Left, 60);
    EXPECT_EQ(moved.Bottom - moved.Top, 30);
}

TEST(ArticleRectTest, PointsOnABoundLieOutside)
{
    const ArticleBounds b { 10, 20, 110, 70 };
    struct Case {
        QPoint point;
        bool inside;
    };
    const Case cases[] = {
        { { 11, 21 }, true },
        { { 109, 69 }, true },
        { { 60, 45 }, true },
        { { 10, 45 }, false },
        { { 110, 45 }, false },
        { { 60, 20 }, false },
        { { 60, 70 }, false },
        { { 9, 45 }, false },
        { { 111, 45 }, false },
        { { 60, 19 }, false },
        { { 60, 71 }, false },
        { { 10, 20 }, false },
        { { 110, 70 }, false },
        { { -60, -45 }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInsideStrict(c.point, b), c.inside) << c.point.x() << ',' << c.point.y();
    // An empty view has no inside at all.
    EXPECT_FALSE(PointInsideStrict({ 10, 20 }, ArticleBounds { 10, 20, 10, 20 }));
    EXPECT_FALSE(PointInsideStrict({ 11, 21 }, ArticleBounds { 10, 20, 11, 21 }));
}

TEST(ArticleRectTest, PointerOverArticleReadsTheCursor)
{
    QWidget window;
    window.setGeometry(100, 100, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint topLeft = window.geometry().topLeft();
    QCursor::setPos(topLeft + QPoint(1, 1));
    ASSERT_EQ(QCursor::pos(), topLeft + QPoint(1, 1)) << "the platform cannot place the cursor";
    EXPECT_TRUE(PointerOverArticle(&window));
    QCursor::setPos(topLeft);
    EXPECT_FALSE(PointerOverArticle(&window));
    QCursor::setPos(topLeft + QPoint(200, 50));
    EXPECT_FALSE(PointerOverArticle(&window));
    QCursor::setPos(topLeft + QPoint(199, 99));
    EXPECT_TRUE(PointerOverArticle(&window));
    EXPECT_FALSE(PointerOverArticle(nullptr));
}

TEST_F(MouseHookTest, LeftDoubleClickArmsOnlyStrictlyInsideTheView)
{
    struct Case {
        QPoint offset; // from the view's top-left pixel on the screen
        bool armed;
    };
    const Case cases[] = {
        { { 1, 1 }, true },
        { { 199, 149 }, true },
        { { 1, 75 }, true },
        { { 199, 75 }, true },
        { { 100, 1 }, true },
        { { 100, 149 }, true },
        { { 0, 75 }, false },
        { { 200, 75 }, false },
        { { 100, 0 }, false },
        { { 100, 150 }, false },
        { { -1, 75 }, false },
        { { 0, 0 }, false },
        { { 200, 150 }, false },
        { { -80, 200 }, false },
        { { 100, 75 }, true },
    };
    for (const Case& c : cases) {
        timer.stop();
        DoubleClickAt(origin + c.offset);
        EXPECT_EQ(timer.isActive(), c.armed) << c.offset.x() << ',' << c.offset.y();
    }
}

TEST_F(MouseHookTest, OnlyALeftDoubleClickArms)
{
    const QPoint inside = origin + QPoint(50, 50);
    const QPoint insideWindow = QPoint(150, 70);
    QCursor::setPos(inside);

    QTest::mouseDClick(window->windowHandle(), Qt::RightButton, {}, insideWindow);
    EXPECT_FALSE(timer.isActive()) << "right double-click";
    QTest::mouseDClick(window->windowHandle(), Qt::MiddleButton, {}, insideWindow);
    EXPECT_FALSE(timer.isActive()) << "middle double-click";
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, insideWindow);
    EXPECT_FALSE(timer.isActive()) << "single click";
    QTest::mouseMove(window->windowHandle(), insideWindow + QPoint(3, 3));
    EXPECT_FALSE(timer.isActive()) << "move";
    ASSERT_EQ(view->doubleClicks, 2) << "the double-clicks reached the view";

    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, insideWindow);
    EXPECT_TRUE(timer.isActive());
}

TEST_F(MouseHookTest, TheCursorDecidesNotTheEventsPosition)
{
    // Delivered to the view while the cursor lies outside it: not armed.
    DoubleClickAt(origin + QPoint(-30, 50), Qt::LeftButton, QPoint(150, 70));
    EXPECT_EQ(view->doubleClicks, 1);
    EXPECT_FALSE(timer.isActive());

    // Delivered elsewhere while the cursor lies over the view: armed (any window over the
    // article counts, the About box included).
    DoubleClickAt(origin + QPoint(30, 50), Qt::LeftButton, QPoint(10, 250));
    EXPECT_EQ(other->doubleClicks, 1);
    EXPECT_TRUE(timer.isActive());
}

TEST_F(MouseHookTest, EventsReachTheirReceiversUnchanged)
{
    DoubleClickAt(origin + QPoint(40, 30), Qt::LeftButton, QPoint(140, 50));
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(view->doubleClicks, 1);
    EXPECT_EQ(view->lastPos, QPoint(40, 30));
}

TEST_F(MouseHookTest, ArmingARunningTimerDoesNotPostponeIt)
{
    timer.start();
    QTest::qWait(300);
    const int before = timer.remainingTime();
    ASSERT_LE(before, 9750);
    DoubleClickAt(origin + QPoint(50, 50));
    EXPECT_TRUE(timer.isActive());
    EXPECT_LE(timer.remainingTime(), before) << "the pending tick was restarted";

    // Neither does a second double-click right after the first arming.
    timer.stop();
    DoubleClickAt(origin + QPoint(50, 50));
    QTest::qWait(300);
    const int afterFirst = timer.remainingTime();
    DoubleClickAt(origin + QPoint(60, 60));
    EXPECT_LE(timer.remainingTime(), afterFirst);
}

TEST_F(MouseHookTest, ArmedTimerTicksOnce)
{
    timer.setInterval(100);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    DoubleClickAt(origin + QPoint(50, 50));
    DoubleClickAt(origin + QPoint(51, 50));
    QTest::qWait(400);
    EXPECT_EQ(ticks, 1);
}

TEST_F(MouseHookTest, RemovedOrDestroyedHookNoLongerArms)
{
    hook->Remove();
    EXPECT_FALSE(hook->IsInstalled());
    DoubleClickAt(origin + QPoint(50, 50));
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(other->doubleClicks, 1);

    ASSERT_TRUE(hook->Install());
    ASSERT_TRUE(hook->Install()) << "a second install is harmless";
    DoubleClickAt(origin + QPoint(50, 50));
    EXPECT_TRUE(timer.isActive());
    timer.stop();
    hook->Remove();
    hook->Remove();
    DoubleClickAt(origin + QPoint(50, 50));
    EXPECT_FALSE(timer.isActive());

    ASSERT_TRUE(hook->Install());
    hook.reset();
    DoubleClickAt(origin + QPoint(50, 50));
    EXPECT_FALSE(timer.isActive());
}

TEST_F(MouseHookTest, GoneViewOrTimerIsIgnored)
{
    delete view;
    view = nullptr;
    DoubleClickAt(origin + QPoint(50, 50));
    EXPECT_FALSE(timer.isActive());

    auto* ownTimer = new QTimer;
    auto* secondView = new QWidget(window.get());
    secondView->setGeometry(100, 20, 200, 150);
    secondView->show();
    MouseHook second(secondView, ownTimer);
    ASSERT_TRUE(second.Install());
    delete ownTimer;
    DoubleClickAt(origin + QPoint(50, 50)); // must not touch the destroyed timer
    SUCCEED();
}

// Qt WebEngine hands input to an internal child widget of the view, not to the view itself; the
// application-wide filter must see those events, and they must still reach the browser, whose own
// double-click handling selects the word that the lookup reads when the timer fires.
TEST(MouseHookWebEngineTest, SeesDoubleClicksOnTheBrowsersChildAndTheBrowserSelectsTheWord)
{
    QWidget window;
    window.setGeometry(40, 40, 500, 300);
    auto* view = new ArticleView(&window);
    view->setGeometry(20, 10, 460, 280);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy shown(view, &ArticleView::PageShown);
    view->ShowHtml(QStringLiteral("<html><body style=\"margin:0;font:40px sans-serif\">"
                                  "слово другое</body></html>"));
    if (!view->PageReady()) {
        ASSERT_TRUE(shown.wait(30000));
    }

    // Records who receives the double-click.
    struct Recorder : QObject {
        std::vector<QPointer<QObject>> receivers;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonDblClick)
                receivers.emplace_back(watched);
            return false;
        }
    } recorder;
    qApp->installEventFilter(&recorder);

    QTimer lookup;
    lookup.setSingleShot(true);
    lookup.setInterval(100);
    int ticks = 0;
    std::optional<QString> looked;
    QObject::connect(&lookup, &QTimer::timeout, [&] {
        ++ticks;
        looked = WordToLookUp(view->GetSelectedText());
    });
    MouseHook hook(view, &lookup);
    ASSERT_TRUE(hook.Install());

    const QPoint inWindow(20 + 30, 10 + 25); // over the first word
    QCursor::setPos(window.mapToGlobal(inWindow));
    QTest::mouseMove(window.windowHandle(), inWindow);
    QTest::qWait(200);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, inWindow);
    EXPECT_TRUE(lookup.isActive());

    bool sawChild = false;
    for (const QPointer<QObject>& r : recorder.receivers) {
        auto* w = qobject_cast<QWidget*>(r.data());
        if (w && w != view && view->isAncestorOf(w))
            sawChild = true;
    }
    EXPECT_TRUE(sawChild) << "the double-click went to an internal child of the view";
    qApp->removeEventFilter(&recorder);

    // Wait in a plain event loop, as the program does: under QTest's polling waits the browser's
    // selection was seen to arrive after the 100 ms tick.
    if (ticks == 0) {
        QEventLoop loop;
        QObject::connect(&lookup, &QTimer::timeout, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(ticks, 1);
    QTest::qWait(200);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(looked, QStringLiteral("слово"));
}

} // namespace
} // namespace brev::ui
