/*
 * Works out which entries surround a target in the list and which rows to visit to centre it.
 */
#include "ListWindow.h"

#include <algorithm>

namespace brev::ui {

ListWindow::ListWindow(qint32 target, qint32 count)
    : target_(target)
{
    // Target 10 of 1000 gives entries 0 to 409: targetRow_ 10, rowCount_ 410.
    const qint32 start = std::max(0, target - Reach);
    const qint32 stop = std::min(count, target + Reach);
    targetRow_ = target - start;
    rowCount_ = stop - start;
}

qint32 ListWindow::Half(qint32 visibleRows) const
{
    return std::min(visibleRows, rowCount_) / 2;
}

std::array<qint32, 3> ListWindow::CentringRows(qint32 row, qint32 target, qint32 half, qint32 count)
{
    const qint32 above = std::min(half, target);
    const qint32 below = std::min(half, count - 1 - target);
    return { row + below, row - above, row };
}

} // namespace brev::ui
