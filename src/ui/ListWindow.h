#pragma once

#include <QtGlobal>

#include <array>

namespace brev::ui {

// The word list's rows in indexed mode: a window of at most 800 consecutive entries around a
// target entry, rebuilt for every successful search, so a search costs at most 800 cell writes
// however large the dictionary is. Arithmetic only: word-list indices and grid rows, both 0-based.
class ListWindow {
public:
    // The window holds up to this many entries before its target, and one fewer after it.
    static constexpr qint32 Reach = 400;

    // Before the first window: target 0 on row 0, so row r stands for entry r.
    ListWindow() = default;
    // The window around entry `target` of a word list of `count` entries: the entries from
    // max(0, target - 400) up to min(count, target + 400) - 1.
    ListWindow(qint32 target, qint32 count);

    // The entry the window was built around, and the row that holds it (0 .. 400).
    qint32 WindowTarget() const { return target_; }
    qint32 WindowTargetRow() const { return targetRow_; }
    qint32 RowCount() const { return rowCount_; }
    // The entry that a row shows.
    qint32 Entry(qint32 row) const { return target_ - targetRow_ + row; }
    // The target stands on the last row, which happens exactly when it is the word list's last
    // entry: stepping away from it and back then needs a row added below it for a moment.
    bool TargetOnLastRow() const { return targetRow_ == rowCount_ - 1; }

    // A grid that shows two rows or fewer gets no window: the rows stay as they are.
    static bool Fits(qint32 visibleRows) { return visibleRows > 2; }
    // How many rows to bring into view on either side of the target: half of what the grid
    // shows, and no more than half the window.
    qint32 Half(qint32 visibleRows) const;

    // The three moves, silent, that bring the rows around a target into view in either mode,
    // starting with the target's row `row` current: down to the last row to show below the
    // target, up to the first to show above it, and back to the target. Above the target go
    // min(half, target) rows, below it min(half, count - 1 - target). Each move scrolls the grid
    // by the least amount, so the target ends in view with its neighbours around it.
    static std::array<qint32, 3> CentringRows(qint32 row, qint32 target, qint32 half, qint32 count);

private:
    qint32 target_ = 0;
    qint32 targetRow_ = 0;
    qint32 rowCount_ = 1;
};

} // namespace brev::ui
