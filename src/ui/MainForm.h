#pragma once

#include "Viewer.h"

#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QFrame;
class QHBoxLayout;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;

namespace brev::ui {

class ArticleView;
class FullTextPane;
class MouseHook;
class ReadingComfort;
class SearchBox;
class WordGrid;

// The main window: the search box and the word list on the left, the article on the right.
// Its controls keep the names of the window's design (they are also their object names), its
// handlers the names of the events they answer. Start-up runs as the window is first shown: its
// file steps before the window reaches the screen, its wait for the article pane after; paths are
// relative to the current directory.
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

    static QString HistoryPath() { return QStringLiteral("CFiles/history.trv"); }

    // Records CurrentHeadword at the top of the history and stores the history at once, once
    // start-up has loaded it. The double-click lookup calls it before its search.
    void AddToHistory();

    // A lookup asked from outside the window (another start, the desktop, a shortcut): the window
    // is raised and activated, and text is looked up as a double-clicked word would be. An empty
    // text only raises the window.
    void LookUpExternal(const QString& text);

    // State that no control shows, for reading only.
    // Start-up ran to its end.
    bool FormShown() const { return viewer_.FormShown(); }
    // The headword of the entry last selected in the list, the one the history records.
    const QString& CurrentHeadword() const { return viewer_.CurrentHeadword(); }
    // The dictionary has a letter index, so the list holds a window of entries.
    bool IndexedMode() const { return viewer_.IndexedMode(); }
    bool ArticleFileOpen() const { return viewer_.ArticleFileOpen(); }

    // The first show runs FormShow before the window is mapped: a message it raises comes first,
    // and a start-up that ends the program never shows the window. The window then shows, and
    // the show returns once the article pane has its first document and start-up is done.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Start-up and shutdown.
    // The file steps and the list, before the window shows; then, with the window on the screen,
    // the wait for the article pane's first document and the last steps.
    void FormShow();
    void FinishStartUp();
    void FormClose();

    // The word list pane.
    void FillWholeList();
    void SelectListRow(qint32 index);
    void ShowListWindow(qint32 target);
    // Selects the entry in the list, which shows its article.
    void SelectEntry(qint32 entry);
    void StringGrid1SelectCell(qint32 ACol, qint32 ARow, bool& CanSelect);
    void StringGrid1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);

    // The search box.
    void ComboBox1Change();
    void ComboBox1KeyDown(int Key, Qt::KeyboardModifiers Shift);
    void ComboBox1MouseEnter();

    // The double-click lookup, copying, focus assistance and the About box.
    bool InstallMouseHook();
    // A word double-clicked in the article, or a cross-reference clicked: looked up as if typed,
    // the history first getting the headword the word was found in.
    void LookUpClickedWord(const QString& clicked, LookupSource source = LookupSource::DoubleClick);
    void TimerHookMouseTimer();
    void Copy1Click();
    void TimerFocusWBTimer();
    void SpeedButtonHelpClick();

    void BuildLayout();
    // Zoom, the dark theme, find in the article, back and forward: built and wired in one place.
    void InstallReadingComfort();
    // Search in the articles' text: its button, its shortcut and its results page.
    void InstallFullText(QHBoxLayout* searchRow);
    void LayOutHidden();
    void CentringMoves(qint32 target, qint32 half);
    void CaretToEnd();
    // Stores the history; a failure is reported and the session goes on.
    void SaveHistory();
    // Ends the event loop at its next turn without running FormClose.
    void Terminate();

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

    // The state the handlers share and no control shows: the dictionary, the list's rows, the
    // lookups (whose Hunspell dictionary the first double-click that needs it loads, on this
    // thread, never at start-up), ClearOnSelect, the current headword, the history and how far
    // start-up and shutdown got.
    Viewer viewer_;

    // Arms TimerHookMouse on a double-click over the article; installed at start-up, removed at
    // close so it never reads a window that is going away.
    MouseHook* mouseHook_ = nullptr;
    ReadingComfort* comfort_ = nullptr;
    FullTextPane* fullText_ = nullptr;
};

} // namespace brev::ui
