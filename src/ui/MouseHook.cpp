#include "MouseHook.h"

#include "ArticleRect.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>

namespace brev::ui {

MouseHook::MouseHook(const QWidget* articleView, QTimer* timer, QObject* parent)
    : QObject(parent)
    , view_(articleView)
    , timer_(timer)
{
}

MouseHook::~MouseHook()
{
    Remove();
}

bool MouseHook::Install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (!installed_) {
        app->installEventFilter(this);
        installed_ = true;
    }
    return true;
}

void MouseHook::Remove()
{
    if (!installed_)
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    installed_ = false;
}

bool MouseHook::eventFilter(QObject* watched, QEvent* event)
{
    // One double-click is seen several times (by the window, the widget under the pointer and
    // each parent it propagates to); arming is idempotent, so that does no harm.
    if (event->type() == QEvent::MouseButtonDblClick
        && static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton && view_ && timer_ && !timer_->isActive()
        && PointInsideStrict(QCursor::pos(), ArticleRect(*view_)))
        timer_->start();
    return QObject::eventFilter(watched, event);
}

} // namespace brev::ui
