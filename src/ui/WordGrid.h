#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QString>

#include <functional>

namespace brev::ui {

// The word list: a one-column grid with one current row. Rows are 24 pixels high with a grid line
// width of -5, so they stand 19 pixels apart: each cell is painted 24 high and the next row covers
// its lower 5 pixels; no grid lines; one column of 600 pixels, wider than the pane and cut at its
// edge; the current row always in the selection colour. It scrolls by whole rows.
//
// Cells are served on demand: SetCellSource gives the text of any row, SetCells overrides a row.
// So a million rows cost nothing until they are painted.
//
// Every change of the current row goes through SetRow. A click, a drag with the left button,
// the grid's own keys and the wheel over the grid reach it inside Guarded, so an exception from
// OnSelectCell is reported and never crosses the event loop.
class WordGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int DefaultRowHeight = 24;
    static constexpr int GridLineWidth = -5;
    static constexpr int RowPitch = DefaultRowHeight + GridLineWidth; // 19
    static constexpr int ColumnWidth = 600;

    explicit WordGrid(QWidget* parent = nullptr);
    ~WordGrid() override;

    // A value below 1 is taken as 1. When the current row no longer exists it moves to the new
    // last row the way SetRow moves it: OnSelectCell runs first (while the row count is still the
    // old one), and when it throws, nothing changes. Rows that go lose their SetCells texts.
    qint32 RowCount() const { return rowCount_; }
    void SetRowCount(qint32 count);

    // The text of a row: its SetCells text, else the cell source's, else empty. Outside the rows:
    // empty. SetCells outside the rows raises "Grid index out of range".
    QString Cells(qint32 row) const;
    void SetCells(qint32 row, const QString& text);
    void SetCellSource(std::function<QString(qint32 row)> source);

    // The present row: nothing happens. Outside 0 .. RowCount() - 1: raises brev::Exception
    // "Grid index out of range" and changes nothing. Otherwise: (1) OnSelectCell(0, row, canSelect)
    // while the old row is still current; an exception from it propagates and nothing changes, and
    // canSelect set to false stops the move; (2) the row becomes current; (3) the least scroll that
    // shows it whole: above the first visible row it becomes the first, below the last fully
    // visible row it becomes the last fully visible one.
    qint32 Row() const { return row_; }
    void SetRow(qint32 row);

    // Empty means detached: row changes then go through silently.
    std::function<void(qint32 col, qint32 row, bool& canSelect)> OnSelectCell;
    // Every mouse move over the rows' area, in its coordinates (mouse tracking is on).
    std::function<void(Qt::KeyboardModifiers modifiers, int x, int y)> OnMouseMove;

    // The outer height in pixels.
    int Height() const { return height(); }
    // The first visible row.
    qint32 TopRow() const;
    // How many rows are fully visible (at least 1).
    qint32 VisibleRowCount() const;
    // The row at a point of the rows' area, or -1 below the last row.
    qint32 RowAt(int y) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void MoveCurrent(qint32 row);
    void ScrollToShow(qint32 row);
    qint32 MaxTopRow() const;
    void UpdateScrollBar();
    void UserMoveTo(qint32 row);

    qint32 rowCount_ = 1;
    qint32 row_ = 0;
    QHash<qint32, QString> cells_;
    std::function<QString(qint32)> source_;
};

} // namespace brev::ui
