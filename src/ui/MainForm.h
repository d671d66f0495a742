#pragma once

#include "dictionary/Dictionary.h"

#include <QString>
#include <QWidget>

class QAction;
class QFrame;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;

namespace brev::ui {

class ArticleView;
class MouseHook;
class SearchBox;
class WordGrid;

// The main window: the search box and the word list on the left, the article on the right.
// Its controls keep the names of the window's design, its handlers the names of the events they
// answer. Start-up runs when the window is first shown; paths are relative to the current
// directory.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The design: client 772 x 496, margins 8/16/3/7, left pane 233 wide.
    static constexpr int DesignedClientWidth = 772;
    static constexpr int DesignedClientHeight = 496;
    static constexpr int LeftPaneWidth = 233;
    static constexpr int MinPaneWidth = 150;

    // The controls, owned by the window for its whole life.
    QWidget* BasePanel = nullptr;
    QWidget* LeftPanel = nullptr;
    QSplitter* Splitter1 = nullptr;
    SearchBox* ComboBox1 = nullptr;
    WordGrid* StringGrid1 = nullptr;
    QToolButton* SpeedButtonHelp = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copy1 = nullptr;
    QTimer* TimerHookMouse = nullptr;
    QTimer* TimerFocusWB = nullptr;
    ArticleView* Emb = nullptr;
    QFrame* RightPanel = nullptr;

    // Start-up and shutdown.
    void FormShow();
    void FormClose();

    // The word list pane.
    void FillWholeList();
    void SelectListRow(qint32 index);
    void ShowListWindow(qint32 target);
    void StringGrid1SelectCell(qint32 ACol, qint32 ARow, bool& CanSelect);
    void StringGrid1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);

    // The search box.
    void ComboBox1Change();
    void ComboBox1KeyDown(int Key, Qt::KeyboardModifiers Shift);
    void ComboBox1MouseEnter();

    // Records CurrentHeadword at the top of the history and stores the history at once.
    void AddToHistory();

    // The double-click lookup, copying, focus assistance and the About box.
    bool InstallMouseHook();
    void TimerHookMouseTimer();
    void Copy1Click();
    void TimerFocusWBTimer();
    void SpeedButtonHelpClick();

    // The state the handlers share.
    Dictionary Dict; // DictName, IndexedMode, LetterIndex, AllocGranularity, WordList
    QString DictName;
    bool FormShown = false;
    qint32 WindowTarget = 0;
    qint32 WindowTargetRow = 0;
    qint32 ClearOnSelect = 1;
    QString CurrentHeadword;

    static QString HistoryFolder() { return QStringLiteral("CFiles"); }
    static QString HistoryPath() { return QStringLiteral("CFiles/history.trv"); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildLayout();
    void AttachSelectCell();
    void DetachSelectCell();
    void CentringMoves(qint32 target, qint32 half);
    void CaretToEnd();
    void SaveHistory();
    // Application.Terminate: the event loop ends at its next turn; FormClose does not run.
    void Terminate();

    // Arms TimerHookMouse on a double-click over the article; installed at start-up, removed at
    // close so it never reads a window that is going away.
    MouseHook* mouseHook_ = nullptr;
    // Start-up got as far as loading the history: only then may it be written back.
    bool historyLoaded_ = false;
    bool terminated_ = false;
    // The window was closed; FormClose has run.
    bool closed_ = false;
};

} // namespace brev::ui
