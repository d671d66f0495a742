#pragma once

#include "History.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QKeyEvent;
class QStringListModel;
class QWheelEvent;

namespace brev::ui {

class WordGrid;

// The search box: an editable combo box whose drop-down holds the lookup history.
//
// - Typed text becomes lower case (the caret stays where it was); text the program sets is kept
//   as it is. No auto-completion; 25 lines in the drop-down.
// - OnChange runs on every edit by the user and on a pick from the drop-down (after the box has
//   taken the item's text), never when the program sets the text or the items.
// - Up and Down never reach the box: no caret move, no drop-down navigation, no drop-down opened
//   by Alt+Down. Only a press without Alt, not from the keypad and with a repeat count of 1 (a
//   first press or an auto-repeat) moves the list grid one row; the rest are swallowed.
// - One wheel event, over the box or over the list grid while the box has the focus, moves the
//   grid exactly one row (down when turned towards the user), whatever its delta.
// - OnKeyDown runs for every other key press, Shift included, before the box handles it.
// - OnMouseEnter runs when the pointer enters the box.
//
// Grid moves are made with SetRow inside Guarded, so the grid's notification runs and nothing
// it throws crosses the event loop.
class SearchBox : public QComboBox {
    Q_OBJECT

public:
    static constexpr int DropDownCount = 25;

    explicit SearchBox(QWidget* parent = nullptr);
    ~SearchBox() override;

    std::function<void()> OnChange;
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    std::function<void()> OnMouseEnter;

    // The grid that Up, Down and the wheel move; may be null.
    void SetListGrid(WordGrid* grid);
    WordGrid* ListGrid() const;

    QString Text() const;
    // The program's setter: the text as given, no OnChange.
    void SetText(const QString& text);

    // The selection of the edit field: SetSelStart puts the caret there with nothing selected,
    // SetSelLength then selects that many characters from it.
    int SelStart() const;
    int SelLength() const;
    void SetSelStart(int start);
    void SetSelLength(int length);
    // SelStart := length of the text, then SelLength := 0.
    void CaretToEnd();

    // The item list, index 0 at the top. Changing it never changes the text nor runs OnChange.
    // Indices outside the list raise EStringListError "List index out of bounds (i)".
    qint32 ItemCount() const { return qint32(count()); }
    QString Item(qint32 index) const;
    QStringList Items() const;
    void SetItems(const QStringList& items);
    void AddItem(const QString& text);
    void InsertItem(qint32 index, const QString& text);
    void DeleteItem(qint32 index);
    // The selected item, -1 for none. Setting it puts the item's text into the box, no OnChange.
    qint32 ItemIndex() const { return qint32(currentIndex()); }
    void SetItemIndex(qint32 index);
    // Shows an addition to the history (History::Add) in the item list: the new top item goes in
    // and the item the addition removed goes. A repeat becomes the selected item, its text put into
    // the box with the caret at the end; otherwise the text stays as it was. Runs no OnChange.
    void ShowHistoryAddition(const QString& top, const HistoryAddition& addition);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the key is swallowed.
    bool HandleArrowKey(const QKeyEvent* event);
    void HandleWheel(QWheelEvent* event);
    void MoveListRow(int step);
    bool HasFocusInside() const;
    void ChangedByUser(const QString& typed);
    void RunOnChange();
    template <typename Change> void KeepingText(Change&& change);

    QPointer<WordGrid> grid_;
    QStringListModel* model_ = nullptr; // the items, owned by the box
};

} // namespace brev::ui
