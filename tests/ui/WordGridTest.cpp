/*
 * Exercises WordGrid as a real shown widget, through its own calls and through simulated mouse and
 * key events. The current row changes by one path: OnSelectCell is asked while the old row is
 * still current, and only if it neither refuses nor throws do the row and the scroll position
 * change. The fixture records these calls as notices, can make one throw through failOn, and
 * collects errors reported to the user. The other tests cover silenced notifications, row count
 * changes, cell texts and painting.
 */
#include "ui/WordGrid.h"
#include "dictionary/Exceptions.h"
#include "ui/ErrorReporter.h"
#include "ui/SelectCellDetached.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace brev::ui {
namespace {

// One OnSelectCell call: the cell asked for and the row that was current while it ran.
struct Notice {
    qint32 col;
    qint32 row;
    // Read from the grid inside the handler, which shows that the move has not happened yet.
    qint32 currentDuring;
    bool operator==(const Notice&) const = default;
};

// A shown grid of `rows` rows whose rows' area holds exactly 10 fully visible rows, with
// OnSelectCell recorded and every reported error taken by a sink.
class WordGridTest : public ::testing::Test {
protected:
    static constexpr int Visible = 10;

    void SetUp() override
    {
        SetMessageSink([this](const MessageBoxRequest& box) { reported.push_back(box.text); });
        grid.SetRowCount(100);
        grid.SetCellSource([](qint32 row) { return QStringLiteral("word %1").arg(row); });
        // The frame lies outside the viewport, so its width is added on both sides. That leaves 10
        // * 19 = 190 pixels for the rows.
        grid.resize(200, Visible * WordGrid::RowPitch + 2 * grid.frameWidth());
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        // The scroll positions and page steps expected below are worked out from 10 visible rows,
        // so another height has to stop the test here.
        ASSERT_EQ(grid.VisibleRowCount(), Visible);
        Attach();
    }
    void TearDown() override { SetMessageSink({}); }

    // Kept apart from SetUp so that a test that cleared the handler can put the recording one
    // back.
    void Attach()
    {
        grid.OnSelectCell = [this](qint32 col, qint32 row, bool&) {
            notices.push_back({ col, row, grid.Row() });
            // The notice is recorded before the throw, so a failed selection still leaves its
            // trace in notices.
            if (failOn && *failOn == row)
                throw brev::Exception(QStringLiteral("cannot show"));
        };
    }

    // A silent move, for setting up a case.
    void Place(qint32 row)
    {
        const SelectCellDetached silent(grid);
        grid.SetRow(row);
    }

    // visibleIndex counts from the top visible row, not from row 0 of the grid. The default dy
    // keeps the point well inside that row's own strip.
    QPoint RowPoint(qint32 visibleIndex, int dy = 5) const { return { 20, visibleIndex * WordGrid::RowPitch + dy }; }

    WordGrid grid;
    std::vector<Notice> notices;
    std::vector<QString> reported;
    // The row whose selection throws; while it is empty, no selection does.
    std::optional<qint32> failOn;
};

TEST_F(WordGridTest, StartsWithOneRowCurrentAtZero)
{
    // A grid of its own, because the fixture's has already been given 100 rows, a source and a
    // handler.
    WordGrid fresh;
    EXPECT_EQ(fresh.RowCount(), 1);
    EXPECT_EQ(fresh.Row(), 0);
    EXPECT_EQ(fresh.Cells(0), QString());
    EXPECT_EQ(WordGrid::DefaultRowHeight, 24);
    EXPECT_EQ(fresh.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(WordGridTest, SetRowNotifiesWhileOldRowIsCurrentThenMoves)
{
    grid.SetRow(7);
    grid.SetRow(3);
    // The third number is the row that was current during the call: 0 before the first move, and
    // still 7 while row 3 is asked for.
    EXPECT_EQ(notices, (std::vector<Notice> { { 0, 7, 0 }, { 0, 3, 7 } }));
    EXPECT_EQ(grid.Row(), 3);
}

TEST_F(WordGridTest, SettingThePresentRowDoesNothing)
{
    grid.SetRow(40);
    // The scroll bar counts in rows, so the value 5 makes row 5 the top one and leaves row 40
    // below the visible rows 5 to 14.
    grid.verticalScrollBar()->setValue(5); // the user scrolled the row out of view
    notices.clear();
    grid.SetRow(40);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(grid.TopRow(), 5);
}

TEST_F(WordGridTest, RowOutsideTheGridRaisesAndChangesNothing)
{
    grid.SetRow(50);
    const qint32 top = grid.TopRow();
    notices.clear();
    // With 100 rows the valid ones are 0 to 99, so -1 and 100 are the nearest values outside on
    // either side.
    for (qint32 bad : { -1, 100, 1000 }) {
        try {
            grid.SetRow(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const brev::Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Grid index out of range"));
        }
        EXPECT_EQ(grid.Row(), 50);
        EXPECT_EQ(grid.TopRow(), top);
    }
    EXPECT_TRUE(notices.empty());
}

// The steps build on each other, as each starts from the scroll position the one before left. A
// row below the view becomes the last full row, so the top is row - 10 + 1: row 25 gives 16 and
// row 99 gives 90.
TEST_F(WordGridTest, ScrollsByTheLeastAmountThatShowsTheRow)
{
    const struct {
        qint32 row;
        qint32 top;
    } steps[] = {
        { 5, 0 }, // already visible
        { 9, 0 }, // the last fully visible row
        { 10, 1 }, // one below: one row of scrolling
        { 25, 16 }, // far below: becomes the last fully visible row
        { 16, 16 }, // the first visible row
        { 15, 15 }, // one above: becomes the first visible row
        { 99, 90 }, // the last row
        { 0, 0 },
    };
    for (const auto& s : steps) {
        grid.SetRow(s.row);
        EXPECT_EQ(grid.TopRow(), s.top) << "row " << s.row;
    }
}

TEST_F(WordGridTest, ThrowingNotificationLeavesRowAndScroll)
{
    failOn = 30;
    EXPECT_THROW(grid.SetRow(30), brev::Exception);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.TopRow(), 0);
    // With the failure lifted, the same move succeeds, so the throw left nothing behind that
    // blocks the row.
    failOn.reset();
    grid.SetRow(30);
    EXPECT_EQ(grid.Row(), 30);
}

TEST_F(WordGridTest, RefusedSelectionDoesNotMove)
{
    // The handler refuses through its reference argument instead of throwing. The move is then
    // dropped without an exception, and the view does not scroll either.
    grid.OnSelectCell = [](qint32, qint32, bool& canSelect) { canSelect = false; };
    grid.SetRow(20);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.TopRow(), 0);
}

TEST_F(WordGridTest, DetachedNotificationMovesSilentlyAndCanBeAttachedAgain)
{
    grid.OnSelectCell = nullptr;
    grid.SetRow(12);
    EXPECT_EQ(grid.Row(), 12);
    // Scrolling does not depend on a handler being set: row 12 becomes the last of 10 visible
    // rows, which puts row 3 at the top.
    EXPECT_EQ(grid.TopRow(), 3);
    Attach();
    grid.SetRow(13);
    EXPECT_EQ(notices, (std::vector<Notice> { { 0, 13, 12 } }));
}

TEST_F(WordGridTest, SelectCellDetachedSilencesMovesForItsScopeEvenWhenOneThrows)
{
    {
        const SelectCellDetached silent(grid);
        grid.SetRow(12);
        // Row 12 is still the last of 13 rows, so this call moves nothing. Cutting to 5 rows then
        // forces the current row to 4.
        grid.SetRowCount(13);
        grid.SetRowCount(5); // moves the row through the notification, were it attached
    }
    EXPECT_EQ(grid.Row(), 4);
    EXPECT_TRUE(notices.empty());
    grid.SetRow(3);
    EXPECT_EQ(notices, (std::vector<Notice> { { 0, 3, 4 } }));

    // A move off the grid throws inside the scope; the notification comes back all the same.
    try {
        const SelectCellDetached silent(grid);
        grid.SetRow(2);
        grid.SetRow(-1);
        ADD_FAILURE() << "no exception";
    } catch (const brev::Exception&) {
    }
    // The silent move to row 2 was complete before the next one threw, so it stays.
    EXPECT_EQ(grid.Row(), 2);
    grid.SetRow(1);
    // One notice from the move to row 3 and one from this move. The two silent steps in between
    // added none.
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices.back(), (Notice { 0, 1, 2 }));

    // Nested: the inner one gives back what it found, which is still nothing.
    {
        const SelectCellDetached outer(grid);
        {
            const SelectCellDetached inner(grid);
            grid.SetRow(0);
        }
        grid.SetRow(4);
    }
    // The inner object's end must not bring the handler back early, or the move to row 4 would
    // have been recorded here.
    EXPECT_EQ(notices.size(), 2u);
    grid.SetRow(3);
    EXPECT_EQ(notices.back(), (Notice { 0, 3, 4 }));
}

TEST_F(WordGridTest, HandlerThatDetachesItselfStaysAliveWhileRunning)
{
    int calls = 0;
    // Clearing OnSelectCell from inside the handler would destroy its captures if the grid ran the
    // stored function itself. Reading guard after the reset needs them alive, so the grid has to
    // keep the running function until it returns.
    grid.OnSelectCell = [this, &calls, guard = std::make_shared<int>(1)](qint32, qint32, bool&) {
        grid.OnSelectCell = nullptr;
        ++calls;
        EXPECT_EQ(*guard, 1);
    };
    grid.SetRow(4);
    grid.SetRow(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(grid.Row(), 5);
}

TEST_F(WordGridTest, RowCountBelowOneIsOne)
{
    // There is always a current row, so the grid cannot become empty; zero and negative counts are
    // both raised to 1.
    for (qint32 n : { 0, -5 }) {
        grid.SetRowCount(n);
        EXPECT_EQ(grid.RowCount(), 1);
        EXPECT_EQ(grid.Row(), 0);
    }
}

TEST_F(WordGridTest, ShrinkingPastTheCurrentRowMovesItThroughTheNotification)
{
    grid.SetRow(80);
    notices.clear();
    grid.SetRowCount(50);
    // The row moves to the last one left, 49, and the handler is still told while row 80 is
    // current.
    EXPECT_EQ(notices, (std::vector<Notice> { { 0, 49, 80 } }));
    EXPECT_EQ(grid.Row(), 49);
    EXPECT_EQ(grid.RowCount(), 50);
    // The new last row is also the last visible one: 49 - 10 + 1 = 40.
    EXPECT_EQ(grid.TopRow(), 40);
}

TEST_F(WordGridTest, ShrinkingThatKeepsTheCurrentRowNotifiesNothing)
{
    grid.SetRow(10);
    notices.clear();
    // The smallest count that keeps row 10, since the rows are then 0 to 10.
    grid.SetRowCount(11);
    grid.SetRowCount(400);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(grid.Row(), 10);
}

// The handler is asked before the count changes. Were the count cut first, a throw would leave
// current row 80 in a grid of 50 rows.
TEST_F(WordGridTest, ShrinkWithThrowingNotificationChangesNothing)
{
    grid.SetRow(80);
    failOn = 49;
    EXPECT_THROW(grid.SetRowCount(50), brev::Exception);
    EXPECT_EQ(grid.RowCount(), 100);
    EXPECT_EQ(grid.Row(), 80);
}

TEST_F(WordGridTest, RowsThatGoLoseTheirTextsAndRemainingRowsKeepThem)
{
    // Without a source, a cell that was never set reads as empty, which is what tells a lost text
    // from a kept one.
    grid.SetCellSource(nullptr);
    grid.SetRowCount(3);
    grid.SetCells(0, QStringLiteral("а"));
    grid.SetCells(2, QStringLiteral("в"));
    grid.SetRowCount(4);
    EXPECT_EQ(grid.Cells(3), QString()); // an added row is empty
    // Cutting to 2 rows drops the text of row 2, so the row added again below must come back empty
    // and not with its old text.
    grid.SetRowCount(2);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.Cells(0), QStringLiteral("а"));
    EXPECT_EQ(grid.Cells(2), QString());
}

// Reading outside the grid gives an empty text, while writing there raises. A text set on a row
// hides the source for that row alone.
TEST_F(WordGridTest, CellsComeFromTheSourceUnlessSetAndOutsideAreEmpty)
{
    grid.SetCells(5, QStringLiteral("своё"));
    EXPECT_EQ(grid.Cells(4), QStringLiteral("word 4"));
    EXPECT_EQ(grid.Cells(5), QStringLiteral("своё"));
    EXPECT_EQ(grid.Cells(-1), QString());
    EXPECT_EQ(grid.Cells(100), QString());
    EXPECT_THROW(grid.SetCells(100, QStringLiteral("x")), brev::Exception);
    EXPECT_THROW(grid.SetCells(-1, QStringLiteral("x")), brev::Exception);
}

TEST_F(WordGridTest, AMillionRowsAreServedOnlyWhenShown)
{
    qint64 served = 0;
    grid.SetCellSource([&served](qint32 row) {
        ++served;
        return QString::number(row);
    });
    grid.SetRowCount(1'000'000);
    grid.SetRow(999'999);
    grid.repaint();
    EXPECT_GT(served, 0);
    // Leaves room for two paints of 11 rows each, 22 calls in all. Asking for every row, or for
    // all rows passed on the way, would go far beyond it.
    EXPECT_LE(served, 2 * (Visible + 1));
    EXPECT_EQ(grid.TopRow(), 1'000'000 - Visible);
    // A row that is not shown can still be read, by asking the source at that moment. This comes
    // after the count is checked, as it adds a call.
    EXPECT_EQ(grid.Cells(123'456), QStringLiteral("123456"));
}

TEST_F(WordGridTest, ClickSelectsTheRowUnderThePointerThroughTheNotification)
{
    grid.SetRow(30); // rows 21 .. 30 visible
    notices.clear();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, RowPoint(3));
    // The top row is 21, so the row at visible index 3 is 24.
    EXPECT_EQ(notices, (std::vector<Notice> { { 0, 24, 30 } }));
    EXPECT_EQ(grid.Row(), 24);
    // The lower 5 pixels of a cell lie under the next row.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, RowPoint(3, WordGrid::RowPitch + 2));
    // The click was at y = 3 * 19 + 21 = 78. That is still within the 24 pixels of row 24's cell,
    // which starts at 57, but row 25 starts at 76 and lies on top.
    EXPECT_EQ(grid.Row(), 25);
    // The right button selects nothing.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, RowPoint(0));
    EXPECT_EQ(grid.Row(), 25);
}

TEST_F(WordGridTest, ClickBelowTheLastRowSelectsNothing)
{
    grid.SetRowCount(3);
    notices.clear();
    // The point is at y = 100, while the last of the 3 rows ends at 2 * 19 + 24 = 62. The click
    // must not be taken for the nearest row.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, RowPoint(5));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(grid.Row(), 0);
}

TEST_F(WordGridTest, ClickWhoseNotificationThrowsIsReportedAndKeepsTheRow)
{
    failOn = 2;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, RowPoint(2));
    EXPECT_EQ(grid.Row(), 0);
    // SetRow lets the handler's exception through to its caller, but a click comes from Qt's event
    // loop, which exceptions must not cross. The grid catches it there and reports it, once.
    EXPECT_EQ(reported, std::vector<QString> { QStringLiteral("cannot show") });
}

TEST_F(WordGridTest, OwnKeysMoveTheRowThroughTheNotification)
{
    // The steps run in sequence from row 0. A page is the 10 visible rows, so Page Down goes from
    // 1 to 11 and Page Up back to 1.
    grid.setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        qint32 row;
    } steps[] = {
        { Qt::Key_Down, {}, 1 },
        { Qt::Key_Down, {}, 2 },
        { Qt::Key_Up, {}, 1 },
        { Qt::Key_PageDown, {}, 11 },
        { Qt::Key_PageUp, {}, 1 },
        { Qt::Key_End, Qt::ControlModifier, 99 },
        { Qt::Key_Down, {}, 99 },
        { Qt::Key_Home, Qt::ControlModifier, 0 },
        { Qt::Key_Up, {}, 0 },
    };
    for (const auto& s : steps) {
        QTest::keyClick(&grid, s.key, s.mods);
        EXPECT_EQ(grid.Row(), s.row) << "key " << s.key;
    }
    // Of the nine keys, Down on row 99 and Up on row 0 ask for the row that is already current,
    // which gives no notice.
    EXPECT_EQ(notices.size(), 7u); // the keys at either end move nothing
    EXPECT_EQ(notices.back(), (Notice { 0, 0, 99 }));
}

TEST_F(WordGridTest, MouseMovesReachOnMouseMoveWithPositionAndKeys)
{
    std::vector<std::tuple<Qt::KeyboardModifiers, int, int>> moves;
    grid.OnMouseMove = [&](Qt::KeyboardModifiers mods, int x, int y) { moves.emplace_back(mods, x, y); };
    // Without mouse tracking Qt delivers moves only while a button is held, and the handler would
    // miss plain hovering.
    EXPECT_TRUE(grid.viewport()->hasMouseTracking());
    QTest::mouseMove(grid.viewport(), QPoint(15, 33));
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(std::get<1>(moves.back()), 15);
    EXPECT_EQ(std::get<2>(moves.back()), 33);
    EXPECT_EQ(grid.Row(), 0); // a move without a button selects nothing
}

// The painted look: rows 19 pixels apart, each cell painted 24 high with the next row over its
// lower 5 pixels, and the current row in the selection colour, focused or not.
TEST_F(WordGridTest, PaintsOverlappingRowsAndTheCurrentRowSelected)
{
    grid.SetRowCount(3);
    // Both colours are taken from the active palette group and used in both passes, so an
    // unfocused grid that fell back to the inactive colours would fail where these differ.
    const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = grid.palette().color(QPalette::Active, QPalette::Base);
    // Column 180 lies near the right edge, beyond the short texts, so the pixel shows the
    // background and not part of a letter.
    auto pixel = [&](int y) { return grid.viewport()->grab().toImage().pixelColor(180, y); };
    for (bool focused : { false, true }) {
        if (focused) {
            grid.activateWindow();
            grid.setFocus();
        }
        Place(1);
        const int top = WordGrid::RowPitch;
        EXPECT_EQ(pixel(top - 1), base);
        // With row 1 current, its strip starts at y = 19. The pixels checked are 18 in row 0, 22
        // and 35 in row 1, and 40, which row 1's cell reaches but row 2 paints over.
        EXPECT_EQ(pixel(top + 3), highlight);
        EXPECT_EQ(pixel(top + WordGrid::RowPitch - 3), highlight);
        EXPECT_EQ(pixel(top + WordGrid::RowPitch + 2), base); // covered by row 2
        // The last row has nothing below it: its whole cell shows.
        Place(2);
        // Row 2 starts at y = 38 and its cell ends at 62, so pixel 59 is selected and pixel 64 is
        // empty ground.
        EXPECT_EQ(pixel(2 * WordGrid::RowPitch + WordGrid::DefaultRowHeight - 3), highlight);
        EXPECT_EQ(pixel(2 * WordGrid::RowPitch + WordGrid::DefaultRowHeight + 2), base);
        Place(0);
    }
}

} // namespace
} // namespace brev::ui
