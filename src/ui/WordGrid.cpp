/*
 * Shows a one-column list of rows and keeps one of them current. The vertical scroll bar's value
 * is the top row itself, so painting, hit testing and scrolling all start from it. Mouse, keys and
 * wheel go through UserMoveTo to SetRow, which asks OnSelectCell before MoveCurrent changes the
 * row, scrolls and repaints. Cell text is fetched when a row is painted, so a long list need not
 * be stored here. A change of row count or height must be followed by UpdateScrollBar.
 */
#include "WordGrid.h"

#include "ErrorReporter.h"

#include "dictionary/Exceptions.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

#include <algorithm>

namespace brev::ui {

namespace {

[[noreturn]] void ThrowIndexOutOfRange()
{
    throw brev::Exception(QStringLiteral("Grid index out of range"));
}

// Cell text starts this far in from the cell's left and top edges.
constexpr int TextMargin = 2;

} // namespace

WordGrid::WordGrid(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Moves arrive without a button held too, which OnMouseMove needs.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole background itself.
    viewport()->setAutoFillBackground(false);
    // Arial where it exists; Liberation Sans has the same metrics.
    QFont font;
    font.setFamilies({ QStringLiteral("Arial"), QStringLiteral("Liberation Sans") });
    font.setPointSize(8);
    setFont(font);
    verticalScrollBar()->setSingleStep(1);
    UpdateScrollBar();
}

WordGrid::~WordGrid() = default;

qint32 WordGrid::TopRow() const
{
    return verticalScrollBar()->value();
}

// Counts whole rows only: a height of three and a half pitches gives 3. The minimum of 1 keeps
// paging moving in a very low viewport.
qint32 WordGrid::VisibleRowCount() const
{
    return std::max(1, viewport()->height() / RowPitch);
}

qint32 WordGrid::MaxTopRow() const
{
    return std::max(0, rowCount_ - VisibleRowCount());
}

qint32 WordGrid::RowAt(int y) const
{
    // Division rounds toward zero, so without this test a y of -1 would name the top row.
    if (y < 0)
        return -1;
    // Summed in 64 bits, so a top row near the limit cannot overflow before the range test.
    const qint64 row = qint64(TopRow()) + y / RowPitch;
    return row < rowCount_ ? qint32(row) : -1;
}

void WordGrid::UpdateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(VisibleRowCount());
    bar->setRange(0, MaxTopRow()); // clamps the top row
    viewport()->update();
}

// Text stored by SetCells wins over the source; a row out of range reads as empty, whereas
// SetCells throws for it.
QString WordGrid::Cells(qint32 row) const
{
    if (row < 0 || row >= rowCount_)
        return {};
    const auto it = cells_.constFind(row);
    if (it != cells_.constEnd())
        return *it;
    return source_ ? source_(row) : QString();
}

void WordGrid::SetCells(qint32 row, const QString& text)
{
    if (row < 0 || row >= rowCount_)
        ThrowIndexOutOfRange();
    cells_.insert(row, text);
    viewport()->update();
}

void WordGrid::SetCellSource(std::function<QString(qint32 row)> source)
{
    source_ = std::move(source);
    viewport()->update();
}

void WordGrid::SetRowCount(qint32 count)
{
    // At least one row remains, so count - 1 is a valid row for the move below.
    count = std::max(count, 1);
    if (count == rowCount_)
        return;
    const bool rowGoes = row_ >= count;
    // With row 9 current and a new count of 5, the handler hears of row 4 while the old count
    // still stands. If it throws, nothing has changed yet.
    if (rowGoes && OnSelectCell) {
        // The row must go whatever the handler answers; only an exception stops the change.
        bool canSelect = true;
        const auto handler = OnSelectCell;
        handler(0, count - 1, canSelect);
    }
    rowCount_ = count;
    // Stored text of the removed rows goes too, or it would reappear when the grid grows again.
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (it.key() >= count)
            it = cells_.erase(it);
        else
            ++it;
    }
    // The range must be right before MoveCurrent scrolls, since the bar clamps its value to it.
    UpdateScrollBar();
    if (rowGoes)
        MoveCurrent(count - 1);
}

void WordGrid::SetRow(qint32 row)
{
    // Setting the current row again is silent: no handler call and no scrolling.
    if (row == row_)
        return;
    if (row < 0 || row >= rowCount_)
        ThrowIndexOutOfRange();
    // The handler runs while row_ still holds the old row, so a refusal or an exception leaves the
    // selection as it was.
    if (OnSelectCell) {
        bool canSelect = true;
        // A copy, so that a handler that detaches or replaces the notification stays alive.
        const auto handler = OnSelectCell;
        handler(0, row, canSelect);
        if (!canSelect)
            return;
        if (row >= rowCount_) // the handler shrank the grid under the move
            return;
    }
    MoveCurrent(row);
}

// Moves without asking OnSelectCell; callers have notified it and checked the range.
void WordGrid::MoveCurrent(qint32 row)
{
    row_ = row;
    ScrollToShow(row);
    viewport()->update();
}

// Scrolls no further than needed. With top 10 and 5 visible rows, row 12 moves nothing, row 7
// becomes the top, and row 20 sets the top to 16, so that it is the last whole row.
void WordGrid::ScrollToShow(qint32 row)
{
    const qint32 top = TopRow();
    const qint32 visible = VisibleRowCount();
    if (row < top)
        verticalScrollBar()->setValue(row);
    else if (row > top + visible - 1)
        verticalScrollBar()->setValue(row - visible + 1);
}

// The bar counts rows, not pixels, so the view is repainted instead of shifted by the given
// distance.
void WordGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

void WordGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
}

void WordGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& pal = palette();
    // Colours come from the Active group whatever the window's state, so the current row looks the
    // same in an inactive window.
    const QColor base = pal.color(QPalette::Active, QPalette::Base);
    const QColor text = pal.color(QPalette::Active, QPalette::Text);
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    const QColor highlightedText = pal.color(QPalette::Active, QPalette::HighlightedText);
    const int height = viewport()->height();
    painter.fillRect(viewport()->rect(), base);

    // Top to bottom, so each row covers the lower part of the one above it.
    QRect current;
    const qint32 top = TopRow();
    // Also draws a last row that fits only partly, which VisibleRowCount leaves out.
    for (qint32 row = top; row < rowCount_; ++row) {
        const int y = (row - top) * RowPitch;
        if (y >= height)
            break;
        const QRect cell(0, y, ColumnWidth, DefaultRowHeight);
        const bool isCurrent = row == row_;
        painter.fillRect(cell, isCurrent ? highlight : base);
        painter.setPen(isCurrent ? highlightedText : text);
        painter.drawText(
            cell.adjusted(TextMargin, TextMargin, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Cells(row));
        if (isCurrent)
            current = cell;
    }
    // Drawn after the loop, so the next row cannot paint over the frame. The rectangle stays
    // invalid when the current row is scrolled out of view.
    if (hasFocus() && current.isValid()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = current;
        option.backgroundColor = highlight;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// A row out of range is dropped here, where SetRow would throw. The test runs at the moment of the
// move, against the current count.
void WordGrid::UserMoveTo(qint32 row)
{
    Guarded([&] {
        if (row >= 0 && row < rowCount_)
            SetRow(row);
    });
}

void WordGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const qint32 row = RowAt(event->position().toPoint().y());
        if (row >= 0)
            UserMoveTo(row);
    }
    event->accept();
}

void WordGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        // Dragging with the button down selects the row under the pointer, as a click does.
        const qint32 row = RowAt(pos.y());
        // RowAt knows nothing of the lower edge, so a drag below the viewport would otherwise
        // select rows not in view. Above the upper edge it returns -1.
        if (row >= 0 && pos.y() < viewport()->height())
            UserMoveTo(row);
    }
    if (OnMouseMove) {
        // Copied, as in SetRow, so a handler may replace OnMouseMove while it runs.
        const auto handler = OnMouseMove;
        Guarded([&] { handler(event->modifiers(), pos.x(), pos.y()); });
    }
    event->accept();
}

void WordGrid::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void WordGrid::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const qint32 last = rowCount_ - 1;
    // -1 stands for no move.
    qint32 target = -1;
    switch (event->key()) {
    case Qt::Key_Up:
        // On the first row this gives 0 again, which SetRow ignores; the key still counts as
        // handled.
        target = std::max(row_ - 1, 0);
        break;
    case Qt::Key_Down:
        target = std::min(row_ + 1, last);
        break;
    case Qt::Key_PageUp:
        target = std::max(row_ - VisibleRowCount(), 0);
        break;
    case Qt::Key_PageDown:
        // Added in 64 bits, then held to the last row: row 95 of 100 with 10 visible goes to 99.
        target = qint32(std::min<qint64>(qint64(row_) + VisibleRowCount(), last));
        break;
    case Qt::Key_Home:
        if (mods & Qt::ControlModifier)
            target = 0;
        break;
    case Qt::Key_End:
        if (mods & Qt::ControlModifier)
            target = last;
        break;
    default:
        break;
    }
    // Home and End without Ctrl are swallowed with no move; other keys without a target go to the
    // base class.
    if (target < 0 && event->key() != Qt::Key_Home && event->key() != Qt::Key_End) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (target >= 0)
        UserMoveTo(target);
    event->accept();
}

void WordGrid::wheelEvent(QWheelEvent* event)
{
    // One row per wheel event, as the search box moves it.
    const int delta = event->angleDelta().y();
    // Only the sign counts: -120 and -480 both move one row down, and a purely horizontal turn
    // moves none.
    if (delta < 0 && row_ < rowCount_ - 1)
        UserMoveTo(row_ + 1);
    else if (delta > 0 && row_ > 0)
        UserMoveTo(row_ - 1);
    event->accept();
}

// Gaining or losing focus repaints, because the focus frame depends on hasFocus().
void WordGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void WordGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace brev::ui
