#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace brev::ui {

// The double-click lookup's watcher: an event filter on the application object, so it sees every
// mouse event of the GUI thread before its receiver does, the internal child widgets of the web
// view included. A left-button double-click while the mouse cursor lies strictly inside the
// article view's rectangle starts the given timer unless it is already running (a running timer
// is not restarted, so a second double-click does not postpone the pending lookup). Every event
// goes on to its receiver unchanged. The test is by cursor position alone, whatever window
// receives the double-click; the event's own position is not used.
//
// It allocates nothing and calls nothing in the browser: the lookup itself runs from the timer,
// after the browser has selected the word. The view and the timer are watched, so the hook does
// nothing once either is gone.
class MouseHook final : public QObject {
    Q_OBJECT

public:
    MouseHook(const QWidget* articleView, QTimer* timer, QObject* parent = nullptr);
    ~MouseHook() override;

    // Installs the filter on the application object; false without one. Installing an installed
    // hook changes nothing.
    bool Install();
    // Removes the filter; removing a hook that is not installed changes nothing.
    void Remove();
    bool IsInstalled() const { return installed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<const QWidget> view_;
    QPointer<QTimer> timer_;
    bool installed_ = false;
};

} // namespace brev::ui
