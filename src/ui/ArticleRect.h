#pragma once

#include <QPoint>

class QWidget;

namespace brev::ui {

// The article view's rectangle on the screen, in global pixels. Left and Top are the global
// position of the view's top-left pixel; Right is Left + the view's width and Bottom is Top + its
// height, so Right and Bottom are the first column and row past the view.
struct ArticleBounds {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// The view's true rectangle on the screen, computed afresh from its current position and size
// (frames, themes and scaling all taken into account by the window system).
ArticleBounds ArticleRect(const QWidget& view);

// Inside iff Left < X < Right and Top < Y < Bottom: a point on a bound lies outside.
constexpr bool PointInsideStrict(QPoint point, const ArticleBounds& bounds) noexcept
{
    return bounds.Left < point.x() && point.x() < bounds.Right && bounds.Top < point.y() && point.y() < bounds.Bottom;
}

// Whether the mouse cursor (QCursor::pos) lies strictly inside the view's rectangle; false
// without a view.
bool PointerOverArticle(const QWidget* view);

} // namespace brev::ui
