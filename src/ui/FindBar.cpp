/*
 * Drives a search in the page from a line edit and shows which match is current. Typing, Enter,
 * the arrow buttons and PageChanged all end in Find, which calls the function given to the
 * constructor and gets its answer through a callback, possibly later. Each request and each close
 * raises generation_, so an answer that comes late is dropped instead of overwriting a newer
 * count.
 */
#include "FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace brev::ui {

FindBar::FindBar(FindFunction find, QWidget* parent)
    : QWidget(parent)
    , find_(std::move(find))
{
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("Найти:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("FindEdit"));
    label->setBuddy(edit_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("FindCount"));
    // Reserves room for two three-digit numbers, so the edit keeps its width while the count
    // changes.
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("000 из 000")));
    previous_ = new QToolButton(this);
    previous_->setArrowType(Qt::UpArrow);
    previous_->setToolTip(QStringLiteral("Предыдущее (Shift+F3)"));
    previous_->setAutoRaise(true);
    next_ = new QToolButton(this);
    next_->setArrowType(Qt::DownArrow);
    next_->setToolTip(QStringLiteral("Следующее (F3)"));
    next_->setAutoRaise(true);
    close_ = new QToolButton(this);
    close_->setText(QStringLiteral("✕"));
    close_->setToolTip(QStringLiteral("Закрыть (Esc)"));
    close_->setAutoRaise(true);
    // A click on a button leaves the caret in the edit, so typing can go on.
    for (QToolButton* button : { previous_, next_, close_ })
        button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(label);
    layout->addWidget(edit_, 1);
    layout->addWidget(count_);
    layout->addWidget(previous_);
    layout->addWidget(next_);
    layout->addWidget(close_);

    connect(edit_, &QLineEdit::textChanged, this, [this] { Find(false); });
    connect(previous_, &QToolButton::clicked, this, &FindBar::FindPrevious);
    connect(next_, &QToolButton::clicked, this, &FindBar::FindNext);
    connect(close_, &QToolButton::clicked, this, &FindBar::Close);
    edit_->installEventFilter(this);
    hide();
}

QString FindBar::FormatCount(int active, int count)
{
    return QStringLiteral("%1 из %2").arg(active).arg(count);
}

void FindBar::Open()
{
    // Read before show() changes it. A bar already open keeps its current match, as no new search
    // is started.
    const bool wasHidden = isHidden();
    // Its icon comes from the icon theme, which takes a noticeable part of the window's start-up
    // to read: the button is made when the bar is first wanted.
    edit_->setClearButtonEnabled(true);
    show();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
    // The highlight went with the bar; it comes back with it.
    if (wasHidden && !edit_->text().isEmpty())
        Find(false);
}

void FindBar::Close()
{
    if (isHidden())
        return;
    // Makes an answer still on its way stale before the highlight is cleared. The finder gets an
    // empty callback here, so it must test the callback before calling it.
    ++generation_;
    find_(QString(), false, {});
    count_->clear();
    hide();
    emit Closed();
}

void FindBar::FindNext()
{
    // Open itself searches when text was left in the edit, so a second Find here would skip past
    // the first match.
    if (isHidden())
        Open();
    else
        Find(false);
}

void FindBar::FindPrevious()
{
    if (isHidden())
        Open();
    else
        Find(true);
}

void FindBar::PageChanged()
{
    if (!isHidden() && !edit_->text().isEmpty())
        Find(false);
}

QString FindBar::CountText() const
{
    return count_->text();
}

void FindBar::Find(bool backward)
{
    // Typing two letters quickly makes requests 1 and 2; when the answer to 1 arrives, generation_
    // is 2 and the answer is ignored.
    const quint64 generation = ++generation_;
    const QString text = edit_->text();
    if (text.isEmpty())
        count_->clear();
    // The answer can outlive the bar, so the callback holds a guarded pointer.
    QPointer<FindBar> self(this);
    find_(text, backward, [self, generation, text](int active, int count) {
        if (!self || generation != self->generation_)
            return;
        self->count_->setText(text.isEmpty() ? QString() : FormatCount(active, count));
    });
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Find(key->modifiers() & Qt::ShiftModifier);
            // The key stops here and does not reach the edit as well.
            return true;
        case Qt::Key_Escape:
            Close();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace brev::ui
