/*
 * Adds the view's size to its global corner: a 300 by 200 view at (100, 50) gives bounds 100, 50,
 * 400, 250.
 */
#include "ArticleRect.h"

#include <QCursor>
#include <QWidget>

namespace brev::ui {

ArticleBounds ArticleRect(const QWidget& view)
{
    const QPoint topLeft = view.mapToGlobal(QPoint(0, 0));
    return { topLeft.x(), topLeft.y(), topLeft.x() + view.width(), topLeft.y() + view.height() };
}

bool PointerOverArticle(const QWidget* view)
{
    return view && PointInsideStrict(QCursor::pos(), ArticleRect(*view));
}

} // namespace brev::ui
