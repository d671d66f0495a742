#include "SearchBox.h"

#include "ErrorReporter.h"
#include "WordGrid.h"

#include "dictionary/Exceptions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QWheelEvent>

#include <algorithm>

namespace brev::ui {

SearchBox::SearchBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setCompleter(nullptr);
    // A history file has no length limit: keep its entries in a plain list of strings, give every
    // row the same height and never measure every entry for the box's size, so a history of a
    // million lines loads, opens and saves in time linear in its length.
    model_ = new QStringListModel(this);
    setModel(model_);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
    setMaxVisibleItems(DropDownCount);
    // Enter must neither add the text to the list nor replace it with a matching item.
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    QFont font;
    font.setFamilies({ QStringLiteral("Arial"), QStringLiteral("Liberation Sans") });
    font.setPointSize(9);
    setFont(font);

    // The combo box passes keys to its edit field directly, but the field and the drop-down list
    // can also be sent keys and wheel turns of their own.
    lineEdit()->installEventFilter(this);
    view()->installEventFilter(this);

    connect(lineEdit(), &QLineEdit::textEdited, this, &SearchBox::ChangedByUser);
    // A pick from the drop-down: the box has already taken the item's text.
    connect(this, &QComboBox::activated, this, [this] { RunOnChange(); });
}

SearchBox::~SearchBox() = default;

void SearchBox::SetListGrid(WordGrid* grid)
{
    if (grid_) {
        grid_->viewport()->removeEventFilter(this);
        grid_->verticalScrollBar()->removeEventFilter(this);
    }
    grid_ = grid;
    if (grid_) {
        grid_->viewport()->installEventFilter(this);
        grid_->verticalScrollBar()->installEventFilter(this);
    }
}

WordGrid* SearchBox::ListGrid() const
{
    return grid_;
}

QString SearchBox::Text() const
{
    return lineEdit()->text();
}

void SearchBox::SetText(const QString& text)
{
    lineEdit()->setText(text);
}

int SearchBox::SelStart() const
{
    const QLineEdit* edit = lineEdit();
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}

int SearchBox::SelLength() const
{
    return int(lineEdit()->selectedText().size());
}

void SearchBox::SetSelStart(int start)
{
    lineEdit()->setCursorPosition(std::clamp(start, 0, int(Text().size())));
}

void SearchBox::SetSelLength(int length)
{
    QLineEdit* edit = lineEdit();
    const int start = SelStart();
    if (length <= 0)
        edit->setCursorPosition(start);
    else
        edit->setSelection(start, std::min(length, int(Text().size()) - start));
}

void SearchBox::CaretToEnd()
{
    SetSelStart(int(Text().size()));
    SetSelLength(0);
}

void SearchBox::ChangedByUser(const QString& typed)
{
    const QString lower = typed.toLower();
    if (lower != typed) {
        QLineEdit* edit = lineEdit();
        const int caret = edit->cursorPosition() + int(lower.size() - typed.size());
        edit->setText(lower);
        edit->setCursorPosition(std::clamp(caret, 0, int(lower.size())));
    }
    RunOnChange();
}

void SearchBox::RunOnChange()
{
    if (!OnChange)
        return;
    const auto handler = OnChange;
    Guarded(handler);
}

// Qt's combo box selects an item, and shows its text, when the first item arrives or when the
// selected one goes; the box's text belongs to the user and the program's setters only.
template <typename Change> void SearchBox::KeepingText(Change&& change)
{
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const int start = SelStart();
    const int length = SelLength();
    const bool wasEmpty = count() == 0;
    std::forward<Change>(change)();
    if (wasEmpty && count() > 0)
        setCurrentIndex(-1);
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(start);
        if (length > 0)
            edit->setSelection(start, length);
    }
}

QString SearchBox::Item(qint32 index) const
{
    if (index < 0 || index >= count())
        throw EStringListError::OutOfBounds(index);
    return itemText(index);
}

QStringList SearchBox::Items() const
{
    return model_->stringList();
}

void SearchBox::SetItems(const QStringList& items)
{
    KeepingText([&] {
        clear();
        model_->setStringList(items);
        setCurrentIndex(-1);
    });
}

void SearchBox::AddItem(const QString& text)
{
    KeepingText([&] { addItem(text); });
}

void SearchBox::InsertItem(qint32 index, const QString& text)
{
    if (index < 0 || index > count())
        throw EStringListError::OutOfBounds(index);
    KeepingText([&] { insertItem(index, text); });
}

void SearchBox::DeleteItem(qint32 index)
{
    if (index < 0 || index >= count())
        throw EStringListError::OutOfBounds(index);
    KeepingText([&] { removeItem(index); });
}

void SearchBox::SetItemIndex(qint32 index)
{
    if (index < -1 || index >= count())
        throw EStringListError::OutOfBounds(index);
    setCurrentIndex(index);
    if (index >= 0)
        SetText(itemText(index));
}

void SearchBox::ShowHistoryAddition(const QString& top, const HistoryAddition& addition)
{
    InsertItem(0, top);
    if (addition.repeated)
        SetItemIndex(0);
    if (addition.removed >= 0)
        DeleteItem(addition.removed);
    if (addition.repeated)
        CaretToEnd();
}

bool SearchBox::HasFocusInside() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void SearchBox::MoveListRow(int step)
{
    if (!grid_)
        return;
    WordGrid* grid = grid_;
    Guarded([&] {
        const qint32 row = grid->Row();
        if (step > 0 && row < grid->RowCount() - 1)
            grid->SetRow(row + 1);
        else if (step < 0 && row > 0)
            grid->SetRow(row - 1);
    });
}

// Up and Down, pressed or released, go no further; only some presses move the list.
bool SearchBox::HandleArrowKey(const QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // Alt, the keypad's arrows and a press that stands for several presses are swallowed
    // without a move; Shift and Ctrl do not change the key's meaning.
    const bool moves = event->type() == QEvent::KeyPress
        && !(event->modifiers() & (Qt::AltModifier | Qt::KeypadModifier)) && event->count() == 1;
    if (moves)
        MoveListRow(key == Qt::Key_Down ? 1 : -1);
    return true;
}

void SearchBox::HandleWheel(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta < 0)
        MoveListRow(1);
    else if (delta > 0)
        MoveListRow(-1);
    event->accept();
}

bool SearchBox::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
        if (HandleArrowKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (HandleArrowKey(key)) {
            key->accept();
            return true;
        }
        if (OnKeyDown) {
            const auto handler = OnKeyDown;
            Guarded([&] { handler(key->key(), key->modifiers()); });
        }
        break;
    }
    case QEvent::Wheel:
        HandleWheel(static_cast<QWheelEvent*>(event));
        return true;
    case QEvent::Enter:
        if (OnMouseEnter) {
            const auto handler = OnMouseEnter;
            Guarded(handler);
        }
        break;
    default:
        break;
    }
    return QComboBox::event(event);
}

bool SearchBox::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool fromBox = watched == lineEdit() || watched == view();
    if (fromBox && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
        if (HandleArrowKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    if (type == QEvent::Wheel) {
        const bool overGrid = grid_ && (watched == grid_->viewport() || watched == grid_->verticalScrollBar());
        // Over the open drop-down list the wheel scrolls the list.
        if (watched == lineEdit() || (overGrid && HasFocusInside())) {
            HandleWheel(static_cast<QWheelEvent*>(event));
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace brev::ui
