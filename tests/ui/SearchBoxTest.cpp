/*
 * Drives a search box and its linked word grid with synthetic key, wheel and mouse events and
 * compares what the callbacks recorded. Arrows and wheel turns pass from the box to the grid,
 * whose selection handler notes the row or throws on demand; other keys reach the key handler
 * first, then the edit field, then the change handler. The recordings are shared by the helpers
 * and the test bodies, so a test that sets up its state through them clears them before the step
 * it measures. A second fixture adds a history and compares its entries with the drop-down after
 * each addition.
 */
#include "ui/SearchBox.h"
#include "dictionary/Exceptions.h"
#include "ui/ErrorReporter.h"
#include "ui/History.h"
#include "ui/WordGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace brev::ui {
namespace {

// The left pane in small: the box above a grid of 50 rows, the box focused, every OnChange
// (with the text it saw), OnKeyDown, grid notification and reported error recorded.
class SearchBoxTest : public ::testing::Test {
protected:
    // The order matters at the end: the pane must be exposed and active before the box can take
    // the focus, and the focus arrives through the event loop, hence the wait. Wheel turns over
    // the grid move the selection only while the box has it.
    void SetUp() override
    {
        // Reports land in a vector, so a test can compare their exact texts.
        SetMessageSink([this](const MessageBoxRequest& box) { reported.push_back(box.text); });
        auto* layout = new QVBoxLayout(&pane);
        box = new SearchBox(&pane);
        grid = new WordGrid(&pane);
        layout->addWidget(box);
        layout->addWidget(grid);
        grid->SetRowCount(50);
        grid->SetCellSource([](qint32 row) { return QStringLiteral("word %1").arg(row); });
        // The row is noted before the throw, so a refused row still appears in the recording.
        grid->OnSelectCell = [this](qint32, qint32 row, bool&) {
            selected.push_back(row);
            if (row == failOn)
                throw brev::Exception(QStringLiteral("cannot show"));
        };
        box->SetListGrid(grid);
        box->OnChange = [this] { changes.push_back(box->Text()); };
        box->OnKeyDown = [this](int key, Qt::KeyboardModifiers) { keysDown.push_back(key); };
        pane.resize(240, 400);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        pane.activateWindow();
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return box->hasFocus(); }));
    }
    // The sink captures this fixture, so it has to go before the fixture is destroyed.
    void TearDown() override { SetMessageSink({}); }

    // Types text the way a keyboard does: one press and release per character.
    void Type(const QString& text)
    {
        // The character travels as the event's text with no real key code, so one path serves
        // Cyrillic, Latin and signs. sendEvent delivers at once; the results can be checked
        // straight after the call.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &press);
            QApplication::sendEvent(box, &release);
        }
    }

    // Gives control over the auto-repeat flag and the repeat count, which QTest::keyClick does not
    // offer. The event carries no text, so it types nothing.
    void SendKey(QWidget* target, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers mods = {},
        bool autoRepeat = false, quint16 count = 1)
    {
        QKeyEvent event(type, key, mods, QString(), autoRepeat, count);
        QApplication::sendEvent(target, &event);
    }

    // A negative delta turns the wheel down, towards later rows. The event goes straight to the
    // given widget, so the target decides which part of the box or grid sees it first.
    void Wheel(QWidget* target, int deltaY)
    {
        const QPointF pos(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    // Sets the text and caret without going through OnChange.
    void Prepare(const QString& text, int caret)
    {
        // Text first, then caret, since setting a text can move the caret. Clearing the changes
        // last leaves out edits made earlier in the test.
        box->SetText(text);
        box->SetSelStart(caret);
        changes.clear();
    }

    // Parent of the box and the grid, which it deletes; the two pointers below do not own them.
    QWidget pane;
    SearchBox* box = nullptr;
    WordGrid* grid = nullptr;
    std::vector<QString> changes;
    std::vector<int> keysDown;
    // Also filled when a test positions the grid with SetRow, so such tests clear it afterwards.
    std::vector<qint32> selected;
    std::vector<QString> reported;
    // The row whose selection throws; rows start at 0, so -1 lets every selection through.
    qint32 failOn = -1;
};

TEST_F(SearchBoxTest, DesignSettings)
{
    EXPECT_TRUE(box->isEditable());
    // An editable QComboBox comes with a completer by default, which would extend typed text with
    // an item's.
    EXPECT_EQ(box->completer(), nullptr);
    EXPECT_EQ(box->maxVisibleItems(), 25);
}

TEST_F(SearchBoxTest, TypingLowersTheTextAndRunsOnChangeForEveryEdit)
{
    // Each handler call sees text that is already lowered: "д", "до", "дом". The Backspace adds
    // the fourth change.
    Type(QStringLiteral("ДоМ"));
    EXPECT_EQ(changes, (std::vector<QString> { QStringLiteral("д"), QStringLiteral("до"), QStringLiteral("дом") }));
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 3);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(changes.back(), QStringLiteral("до"));
    EXPECT_EQ(changes.size(), 4u);
}

TEST_F(SearchBoxTest, LoweringKeepsTheCaretWhereTheUserTyped)
{
    // The caret stands after "к", so the letter goes in between: "крот", caret at 2. Replacing the
    // capital must neither throw the caret to the end nor run a second change.
    Prepare(QStringLiteral("кот"), 1);
    Type(QStringLiteral("Р"));
    EXPECT_EQ(box->Text(), QStringLiteral("крот"));
    EXPECT_EQ(box->lineEdit()->cursorPosition(), 2);
    EXPECT_EQ(changes, std::vector<QString> { QStringLiteral("крот") });
}

TEST_F(SearchBoxTest, ParenthesisAndAmpersandAreTypedLikeOtherCharacters)
{
    Type(QStringLiteral("a(&b"));
    EXPECT_EQ(box->Text(), QStringLiteral("a(&b"));
    EXPECT_EQ(changes.size(), 4u);
}

TEST_F(SearchBoxTest, ProgramSetTextAndItemsRunNoChangeAndKeepTheText)
{
    box->SetText(QStringLiteral("Москва"));
    EXPECT_EQ(box->Text(), QStringLiteral("Москва")); // not lowered: the user did not type it
    // QComboBox makes the first item put into an empty list current, which by itself would alter
    // the edit text.
    box->AddItem(QStringLiteral("первое")); // the first item of an empty list
    box->InsertItem(0, QStringLiteral("второе"));
    box->SetItems({ QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в") });
    box->SetItemIndex(2);
    EXPECT_EQ(box->Text(), QStringLiteral("в"));
    // Removing the current item must not let the edit text jump to a neighbouring item's.
    box->DeleteItem(2); // the selected one
    EXPECT_EQ(box->Text(), QStringLiteral("в"));
    box->SetText(QString());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(box->Items(), (QStringList { QStringLiteral("а"), QStringLiteral("б") }));
}

TEST_F(SearchBoxTest, ItemIndicesOutsideTheListRaise)
{
    box->SetItems({ QStringLiteral("а") });
    EXPECT_THROW(box->Item(1), brev::EStringListError);
    EXPECT_THROW(box->DeleteItem(-1), brev::EStringListError);
    // With one item, index 1 is the place just past the end, so insertion is tried one further.
    // The count below shows that the failed calls left the list alone.
    EXPECT_THROW(box->InsertItem(2, QStringLiteral("x")), brev::EStringListError);
    EXPECT_EQ(box->ItemCount(), 1);
}

TEST_F(SearchBoxTest, SelectionSetters)
{
    Prepare(QStringLiteral("привет"), 0);
    box->SetSelStart(2);
    // Positions 2 to 4 of "привет" are "иве". CaretToEnd then drops the selection as well as
    // moving to 6.
    box->SetSelLength(3);
    EXPECT_EQ(box->SelStart(), 2);
    EXPECT_EQ(box->SelLength(), 3);
    EXPECT_EQ(box->lineEdit()->selectedText(), QStringLiteral("иве"));
    box->CaretToEnd();
    EXPECT_EQ(box->SelStart(), 6);
    EXPECT_EQ(box->SelLength(), 0);
}

TEST_F(SearchBoxTest, PickFromTheDropDownRunsOnChangeOnceWithTheItemsText)
{
    // The capital stays in the picked text: lowering applies to typing, not to a pick.
    box->SetItems({ QStringLiteral("Первое"), QStringLiteral("второе") });
    Prepare(QStringLiteral("xyz"), 3);
    box->showPopup();
    QAbstractItemView* view = box->view();
    // The list must be on screen before the click, or the item has no place to be hit.
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
    const QModelIndex item = view->model()->index(0, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }));
    EXPECT_EQ(changes, std::vector<QString> { QStringLiteral("Первое") });
    EXPECT_EQ(box->Text(), QStringLiteral("Первое"));
}

TEST_F(SearchBoxTest, EnterNeitherAddsTheTextNorReplacesItWithAnItem)
{
    // An editable QComboBox by default inserts its text on Enter. The item differs from the typed
    // word only in case, so a case-blind match would show up as "Дом".
    box->SetItems({ QStringLiteral("Дом") });
    Type(QStringLiteral("дом"));
    changes.clear();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->Text(), QStringLiteral("дом"));
    EXPECT_EQ(box->ItemCount(), 1);
    EXPECT_TRUE(changes.empty());
}

TEST_F(SearchBoxTest, UpAndDownMoveTheGridOneRowAndLeaveTextAndCaret)
{
    box->SetItems({ QStringLiteral("а"), QStringLiteral("б") });
    // The grid starts at row 0, so down, down, up selects 1, 2, 1.
    Prepare(QStringLiteral("слово"), 2);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(selected, (std::vector<qint32> { 1, 2, 1 }));
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(box->Text(), QStringLiteral("слово"));
    EXPECT_EQ(box->SelStart(), 2);
    EXPECT_EQ(box->SelLength(), 0);
    EXPECT_EQ(box->ItemIndex(), -1); // no drop-down navigation
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(keysDown.empty()); // the arrows never reach the box's key handling
}

TEST_F(SearchBoxTest, ShiftAndCtrlDoNotStopTheMove)
{
    QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), 2);
}

TEST_F(SearchBoxTest, AutoRepeatWithCountOneMoves)
{
    // A held key sends repeats with a count of 1 and moves like a fresh press; only a count above
    // 1 is swallowed, as the next test shows.
    SendKey(box, QEvent::KeyPress, Qt::Key_Down, {}, true, 1);
    EXPECT_EQ(grid->Row(), 1);
}

TEST_F(SearchBoxTest, AltKeypadAndRepeatCountArrowsAreSwallowedWithoutAMove)
{
    box->SetItems({ QStringLiteral("а"), QStringLiteral("б") });
    Prepare(QStringLiteral("слово"), 3);
    // From the middle of the grid both directions have room, so an unmoved row proves the key was
    // swallowed and not stopped by an end. SetRow records its own selection, hence the clear.
    grid->SetRow(5);
    selected.clear();
    // Shift alone does not stop a move, but together with Alt the key is still swallowed.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        quint16 count;
    } swallowed[] = {
        { Qt::Key_Down, Qt::AltModifier, 1 },
        { Qt::Key_Up, Qt::AltModifier, 1 },
        { Qt::Key_Down, Qt::KeypadModifier, 1 },
        { Qt::Key_Up, Qt::KeypadModifier, 1 },
        { Qt::Key_Down, Qt::NoModifier, 2 },
        { Qt::Key_Up, Qt::NoModifier, 3 },
        { Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier, 1 },
    };
    for (const auto& k : swallowed) {
        SendKey(box, QEvent::KeyPress, k.key, k.mods, false, k.count);
        SendKey(box, QEvent::KeyRelease, k.key, k.mods, false, k.count);
    }
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(grid->Row(), 5);
    EXPECT_EQ(box->Text(), QStringLiteral("слово"));
    EXPECT_EQ(box->SelStart(), 3);
    EXPECT_FALSE(box->view()->isVisible()); // Alt+Down opened no drop-down
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_TRUE(keysDown.empty());
}

TEST_F(SearchBoxTest, ArrowsAtTheEndsMoveNothing)
{
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(grid->Row(), 0);
    grid->SetRow(49);
    selected.clear();
    QTest::keyClick(box, Qt::Key_Down);
    Wheel(box, -120);
    EXPECT_EQ(grid->Row(), 49);
    EXPECT_TRUE(selected.empty());
}

TEST_F(SearchBoxTest, ArrowsInTheOpenDropDownMoveTheGridNotTheList)
{
    box->SetItems({ QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в") });
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
    const QModelIndex before = view->currentIndex();
    // Sent to the view because an open drop-down receives the keys in place of the box.
    SendKey(view, QEvent::KeyPress, Qt::Key_Down);
    SendKey(view, QEvent::KeyRelease, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex(), before);
    EXPECT_EQ(grid->Row(), 1);
    box->hidePopup();
}

TEST_F(SearchBoxTest, FailedMoveIsReportedAndTheKeyStillSwallowed)
{
    Prepare(QStringLiteral("abc"), 1);
    // Down from row 0 tries row 1, whose handler throws; the grid must end on row 0 again, with
    // one report.
    failOn = 1;
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_EQ(reported, std::vector<QString> { QStringLiteral("cannot show") });
    EXPECT_EQ(box->SelStart(), 1);
}

TEST_F(SearchBoxTest, WithoutAGridArrowsAndWheelAreSwallowed)
{
    // The grid still exists but is no longer linked, so its row shows whether anything gets
    // through.
    box->SetListGrid(nullptr);
    Prepare(QStringLiteral("abc"), 1);
    QTest::keyClick(box, Qt::Key_Down);
    Wheel(box->lineEdit(), -120);
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_EQ(box->SelStart(), 1);
}

TEST_F(SearchBoxTest, EachWheelEventMovesOneRowWhateverItsDelta)
{
    box->SetItems({ QStringLiteral("а"), QStringLiteral("б") });
    // Only the sign counts: -1 and -960 each move one row down, 7 one row up, and 0 none. The rows
    // are running totals from row 0.
    const struct {
        int delta;
        qint32 row;
    } turns[] = { { -120, 1 }, { -1, 2 }, { -960, 3 }, { 120, 2 }, { 7, 1 }, { 0, 1 }, { -240, 2 } };
    for (const auto& t : turns) {
        Wheel(box->lineEdit(), t.delta); // the edit field covers most of the box
        EXPECT_EQ(grid->Row(), t.row) << "delta " << t.delta;
    }
    Wheel(box, -120); // over the arrow button
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(box->ItemIndex(), -1); // the combo box's own wheel handling never ran
}

TEST_F(SearchBoxTest, WheelOverTheGridWhileTheBoxHasTheFocusMovesOneRow)
{
    // Two events, two rows, although the first is three notches long. The second goes to the
    // scroll bar, which must not scroll as well.
    Wheel(grid->viewport(), -360);
    Wheel(grid->verticalScrollBar(), -120);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->TopRow(), 0); // no scroll bar step of its own
}

TEST_F(SearchBoxTest, WheelOverTheScrollBarScrollsWhenTheBoxHasNoFocus)
{
    // The counterpart of the test above: with the focus on the grid, the scroll bar works
    // normally, so the view moves and the selected row stays.
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return grid->hasFocus(); }));
    Wheel(grid->verticalScrollBar(), -120);
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_GT(grid->TopRow(), 0);
}

TEST_F(SearchBoxTest, ShiftAndOtherKeysReachOnKeyDown)
{
    // Shift's release adds no entry, and Down is missing because it goes to the grid.
    SendKey(box, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    SendKey(box, QEvent::KeyRelease, Qt::Key_Shift);
    QTest::keyClick(box, Qt::Key_A);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(keysDown, (std::vector<int> { Qt::Key_Shift, Qt::Key_A }));
}

TEST_F(SearchBoxTest, KeyDownHandlerRunsBeforeTheKeyIsTyped)
{
    // Shift empties the box, and the letter then lands in the empty field: "н", with one change,
    // since the clearing runs none. Were the handler late, the old text would still be there.
    box->OnKeyDown = [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Shift)
            box->SetText(QString());
    };
    Prepare(QStringLiteral("старое"), 6);
    SendKey(box, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::ShiftModifier, QStringLiteral("Н"));
    QApplication::sendEvent(box, &press);
    EXPECT_EQ(box->Text(), QStringLiteral("н"));
    EXPECT_EQ(changes, std::vector<QString> { QStringLiteral("н") });
}

TEST_F(SearchBoxTest, MouseEnteringTheBoxRunsOnMouseEnter)
{
    int entered = 0;
    box->OnMouseEnter = [&entered] { ++entered; };
    // Starting over the grid makes the second move a real entry into the box.
    QTest::mouseMove(grid, QPoint(10, 10));
    QTest::mouseMove(box, QPoint(10, 5));
    ASSERT_TRUE(QTest::qWaitFor([&entered] { return entered > 0; }));
    EXPECT_EQ(entered, 1);
}

TEST_F(SearchBoxTest, ThrowingChangeHandlerIsReported)
{
    // The exception must be caught inside the box, as Qt does not support exceptions passing
    // through its event delivery. The typed text stays.
    box->OnChange = [] { throw brev::Exception(QStringLiteral("boom")); };
    Type(QStringLiteral("a"));
    EXPECT_EQ(reported, std::vector<QString> { QStringLiteral("boom") });
    EXPECT_EQ(box->Text(), QStringLiteral("a"));
}

// The history's additions shown in the drop-down (the rules themselves are History's), under the
// Russian locale that the history's case-blind comparison follows.
class SearchBoxHistoryTest : public SearchBoxTest {
protected:
    void SetUp() override
    {
        // Set before the base fixture builds the widgets, so the whole test runs under one locale.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        SearchBoxTest::SetUp();
    }
    void TearDown() override
    {
        // Additions never run OnChange.
        EXPECT_EQ(changes, std::vector<QString>());
        // The default locale is shared by the whole process, so later tests would inherit the
        // Russian one.
        QLocale::setDefault(savedLocale);
        SearchBoxTest::TearDown();
    }

    void Add(const QString& headword)
    {
        // The history is changed first, and its result tells the box how to alter the drop-down.
        // Comparing the full lists after each step catches a drift at the addition that caused it.
        box->ShowHistoryAddition(headword, history.Add(headword));
        EXPECT_EQ(box->Items(), history.Entries());
    }

    static QStringList Words(int from, int to)
    {
        // Both ends are included: 1 to 24 gives 24 words, 0 to 29 gives 30.
        QStringList words;
        for (int i = from; i <= to; ++i)
            words.append(QStringLiteral("слово%1").arg(i));
        return words;
    }

    // Takes the default locale when the fixture is constructed, which is before SetUp changes it.
    QLocale savedLocale;
    History history;
};

TEST_F(SearchBoxHistoryTest, NewHeadwordsGoOnTopAndLeaveTheText)
{
    Prepare(QStringLiteral("пишу"), 2);
    Add(QStringLiteral("первое"));
    Add(QStringLiteral("второе"));
    EXPECT_EQ(box->Items(), (QStringList { QStringLiteral("второе"), QStringLiteral("первое") }));
    EXPECT_EQ(box->Text(), QStringLiteral("пишу"));
    EXPECT_EQ(box->SelStart(), 2);
    EXPECT_EQ(box->ItemIndex(), -1);
}

TEST_F(SearchBoxHistoryTest, RepeatInAnyCaseMovesToTheTopAndSelectsIt)
{
    // The newest goes on top, so "слово24" ends up first and "слово1" last, at index 23.
    for (const QString& w : Words(1, 24))
        Add(w);
    Prepare(QStringLiteral("пишу"), 2);
    Add(QStringLiteral("СЛОВО5"));
    ASSERT_EQ(box->ItemCount(), 24);
    EXPECT_EQ(box->Item(0), QStringLiteral("СЛОВО5"));
    // This search is case-sensitive, so it looks for the old spelling left behind further down.
    EXPECT_FALSE(box->Items().mid(1).contains(QStringLiteral("слово5")));
    EXPECT_EQ(box->Item(23), QStringLiteral("слово1")); // nothing else went
    EXPECT_EQ(box->ItemIndex(), 0);
    // Unlike a new headword, a repeat replaces the text being written and puts the caret at its
    // end.
    EXPECT_EQ(box->Text(), QStringLiteral("СЛОВО5"));
    EXPECT_EQ(box->SelStart(), 6);
    EXPECT_EQ(box->SelLength(), 0);
}

// The drop-down follows the list through every kind of addition: onto an empty and a full list,
// past the limit, a repeat, and a loaded list longer than the limit.
TEST_F(SearchBoxHistoryTest, TheDropDownFollowsTheListThroughEveryAddition)
{
    for (const QString& w : Words(1, 26))
        Add(w);
    Add(QStringLiteral("слово20"));
    history = History(Words(0, 29));
    // A replaced history needs the drop-down reloaded, because an addition is shown as a change to
    // the items already there.
    box->SetItems(history.Entries());
    Prepare(QStringLiteral("пишу"), 4);
    Add(QStringLiteral("новое"));
    EXPECT_EQ(box->Text(), QStringLiteral("пишу"));
    EXPECT_EQ(box->SelStart(), 4);
    Add(QStringLiteral("слово28"));
    // The 30 loaded entries are not cut to the limit: the new word pushes one out and the repeat
    // only moves, so 30 remain.
    EXPECT_EQ(box->ItemCount(), 30);
    EXPECT_EQ(box->Text(), QStringLiteral("слово28"));
}

} // namespace
} // namespace brev::ui
