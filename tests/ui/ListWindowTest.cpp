/*
 * Checks the arithmetic that maps grid rows to word-list entries when only a stretch of the list
 * around a target is held. One table fixes where the window starts and ends, the plain tests cover
 * the state before any window and the limits for small grids, and a second table covers the row
 * moves that centre the target.
 */
#include "ui/ListWindow.h"

#include <gtest/gtest.h>

#include <array>

namespace brev::ui {
namespace {

struct WindowCase {
    const char* name;
    qint32 count; // entries in the word list
    qint32 target;
    qint32 firstEntry; // the entry on row 0
    qint32 rows;
    bool targetOnLastRow;
};

class ListWindowTest : public ::testing::TestWithParam<WindowCase> { };

TEST_P(ListWindowTest, HoldsUpTo400EntriesBeforeTheTargetAnd399AfterIt)
{
    const WindowCase& c = GetParam();
    const ListWindow window(c.target, c.count);
    EXPECT_EQ(window.WindowTarget(), c.target);
    // Rows count from the window's first entry, so target 1000 in a window starting at 600 is on
    // row 400.
    EXPECT_EQ(window.WindowTargetRow(), c.target - c.firstEntry);
    EXPECT_EQ(window.RowCount(), c.rows);
    EXPECT_EQ(window.Entry(0), c.firstEntry);
    EXPECT_EQ(window.Entry(window.WindowTargetRow()), c.target);
    // The last row must map to the last entry held, which catches a row count that is off by one.
    EXPECT_EQ(window.Entry(c.rows - 1), c.firstEntry + c.rows - 1);
    EXPECT_EQ(window.TargetOnLastRow(), c.targetOnLastRow);
}

// The window runs from target - 400 to target + 399, cut at the ends of the list. For target 4601
// of 5000 it starts at 4201 and ends at 4999, which makes 799 rows.
INSTANTIATE_TEST_SUITE_P(ListWindow, ListWindowTest,
    ::testing::Values(WindowCase { "FirstEntry", 5000, 0, 0, 400, false },
        WindowCase { "JustShortOfAFullWindowAbove", 5000, 399, 0, 799, false },
        WindowCase { "FullWindowFromEntry0", 5000, 400, 0, 800, false },
        WindowCase { "FullWindowFromEntry1", 5000, 401, 1, 800, false },
        WindowCase { "Thousandth", 5000, 1000, 600, 800, false },
        WindowCase { "LastFullWindow", 5000, 4600, 4200, 800, false },
        WindowCase { "Only398After", 5000, 4601, 4201, 799, false },
        WindowCase { "OneBeforeTheLast", 5000, 4998, 4598, 402, false },
        WindowCase { "LastEntry", 5000, 4999, 4599, 401, true },
        WindowCase { "SmallListIsWhole", 100, 50, 0, 100, false },
        WindowCase { "SmallListLastEntry", 100, 99, 0, 100, true }, WindowCase { "OneEntry", 1, 0, 0, 1, true }),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST(ListWindow, BeforeAnyWindowRowsStandForTheirOwnEntries)
{
    // A default-constructed window has no offset, so a row number is already the entry number.
    const ListWindow window;
    EXPECT_EQ(window.WindowTarget(), 0);
    EXPECT_EQ(window.WindowTargetRow(), 0);
    EXPECT_EQ(window.Entry(0), 0);
    EXPECT_EQ(window.Entry(10), 10);
}

TEST(ListWindow, AGridOfTwoRowsOrFewerGetsNoWindow)
{
    EXPECT_FALSE(ListWindow::Fits(0));
    EXPECT_FALSE(ListWindow::Fits(2));
    EXPECT_TRUE(ListWindow::Fits(3));
}

TEST(ListWindow, HalfIsHalfTheVisibleRowsAndNoMoreThanHalfTheWindow)
{
    const ListWindow full(1000, 5000); // 800 rows
    EXPECT_EQ(full.Half(3), 1);
    EXPECT_EQ(full.Half(23), 11);
    // Half of 900 visible rows would be 450, but the window's 800 rows cap it at 400.
    EXPECT_EQ(full.Half(900), 400);
    const ListWindow small(2, 5); // 5 rows
    // 23 / 2 is 11, cut to 5 / 2 = 2 by the small window.
    EXPECT_EQ(small.Half(23), 2);
    EXPECT_EQ(small.Half(4), 2);
}

struct CentringCase {
    const char* name;
    qint32 row; // the target's row, current
    qint32 target;
    qint32 half;
    qint32 count;
    std::array<qint32, 3> rows; // the rows made current, in order
};

class CentringTest : public ::testing::TestWithParam<CentringCase> { };

TEST_P(CentringTest, GoesBelowThenAboveThenBackToTheTarget)
{
    const CentringCase& c = GetParam();
    EXPECT_EQ(ListWindow::CentringRows(c.row, c.target, c.half, c.count), c.rows);
}

// The first move is limited by the entries left after the target, the second by row 0. With target
// 4997 of 5000 two entries follow, so row 400 goes to 402 rather than 409, then to 391 and back to
// 400.
INSTANTIATE_TEST_SUITE_P(ListWindow, CentringTest,
    ::testing::Values(CentringCase { "RoomOnBothSides", 400, 1000, 9, 5000, { 409, 391, 400 } },
        CentringCase { "FirstEntryHasNothingAbove", 0, 0, 9, 5000, { 9, 0, 0 } },
        CentringCase { "FewEntriesAbove", 3, 3, 9, 5000, { 12, 0, 3 } },
        CentringCase { "FewEntriesBelow", 400, 4997, 9, 5000, { 402, 391, 400 } },
        CentringCase { "LastEntryHasNothingBelow", 400, 4999, 9, 5000, { 400, 391, 400 } },
        CentringCase { "RowsOfTheWholeListInUnindexedMode", 2500, 2500, 11, 5000, { 2511, 2489, 2500 } },
        CentringCase { "HalfZeroStaysPut", 5, 5, 0, 10, { 5, 5, 5 } },
        // With no entries the first move goes to row -1, off the grid, which the grid refuses.
        CentringCase { "EmptyListLeavesTheGrid", 0, 0, 9, 0, { -1, 0, 0 } }),
    [](const ::testing::TestParamInfo<CentringCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace brev::ui
