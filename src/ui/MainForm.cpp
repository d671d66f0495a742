#include "MainForm.h"

#include "ArticleRect.h"
#include "ArticleView.h"
#include "ErrorReporter.h"
#include "FormAbout.h"
#include "FullTextPane.h"
#include "KeyboardLayout.h"
#include "MouseHook.h"
#include "ProgramIcon.h"
#include "ReadingComfort.h"
#include "SearchBox.h"
#include "SelectCellDetached.h"
#include "TextCompare.h"
#include "WordGrid.h"

#include "dictionary/ArticlePage.h"
#include "dictionary/Exceptions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace brev::ui {

namespace {

// The window's fonts (MS Sans Serif, Arial) fall back to Liberation Sans, metric-compatible with
// Arial, where they are not installed, as on Debian.
QFont DesignFont(const QString& family, int pointSize)
{
    QFont font;
    font.setFamilies({ family, QStringLiteral("Liberation Sans") });
    font.setPointSize(pointSize);
    return font;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    BuildLayout();
}

TForm1::~TForm1() = default;

void TForm1::BuildLayout()
{
    setWindowTitle(QStringLiteral("Электронный словарь "));
    setWindowIcon(ProgramIcon());
    setFont(DesignFont(QStringLiteral("MS Sans Serif"), 8));
    move(183, 115);
    resize(DesignedClientWidth, DesignedClientHeight);
    setMinimumSize(400, 300);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(8, 16, 3, 7);
    formLayout->setSpacing(0);

    BasePanel = new QWidget(this);
    BasePanel->setObjectName(QStringLiteral("BasePanel"));
    formLayout->addWidget(BasePanel);
    auto* baseLayout = new QHBoxLayout(BasePanel);
    baseLayout->setContentsMargins(0, 0, 0, 0);

    Splitter1 = new QSplitter(Qt::Horizontal, BasePanel);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(3);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setOpaqueResize(true);
    baseLayout->addWidget(Splitter1);

    LeftPanel = new QWidget(Splitter1);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->setMinimumWidth(MinPaneWidth);
    auto* leftLayout = new QVBoxLayout(LeftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);

    // Search box, the article search's button and "?" side by side: 176 + 7 + 23 + 2 + 23 + 2 =
    // 233, the search box giving up the width of the second button; the list starts at 32.
    auto* topRow = new QHBoxLayout;
    topRow->setContentsMargins(0, 0, 2, 0);
    topRow->setSpacing(0);
    ComboBox1 = new SearchBox(LeftPanel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedHeight(23);
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox1->setMinimumContentsLength(1);
    ComboBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    topRow->addWidget(ComboBox1, 1, Qt::AlignTop);
    topRow->addSpacing(7);
    // The article search's button goes here (InstallFullText).
    topRow->addSpacing(2);
    SpeedButtonHelp = new QToolButton(LeftPanel);
    SpeedButtonHelp->setObjectName(QStringLiteral("SpeedButtonHelp"));
    SpeedButtonHelp->setText(QStringLiteral("?"));
    SpeedButtonHelp->setAutoRaise(true);
    SpeedButtonHelp->setFocusPolicy(Qt::NoFocus);
    SpeedButtonHelp->setFixedSize(23, 22);
    topRow->addWidget(SpeedButtonHelp, 0, Qt::AlignTop);
    leftLayout->addLayout(topRow);
    leftLayout->addSpacing(9);

    StringGrid1 = new WordGrid(LeftPanel);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setFont(DesignFont(QStringLiteral("Arial"), 8));
    leftLayout->addWidget(StringGrid1, 1);

    RightPanel = new QFrame(Splitter1);
    RightPanel->setObjectName(QStringLiteral("RightPanel"));
    RightPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    RightPanel->setLineWidth(1);
    // The divider keeps both panes at least this wide.
    RightPanel->setMinimumWidth(MinPaneWidth);
    auto* rightLayout = new QVBoxLayout(RightPanel);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    Emb = new ArticleView(RightPanel);
    Emb->setObjectName(QStringLiteral("Emb"));
    rightLayout->addWidget(Emb);

    Splitter1->addWidget(LeftPanel);
    Splitter1->addWidget(RightPanel);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    const int baseWidth = DesignedClientWidth - 8 - 3;
    Splitter1->setSizes({ LeftPaneWidth, baseWidth - LeftPaneWidth - Splitter1->handleWidth() });
    Splitter1->handle(1)->setCursor(Qt::SizeHorCursor);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copy1 = PopupMenu1->addAction(QStringLiteral("Копировать"));
    Copy1->setObjectName(QStringLiteral("Copy1"));
    connect(Emb, &ArticleView::ContextMenuRequested, this, [this] { PopupMenu1->popup(QCursor::pos()); });
    connect(Emb, &ArticleView::LookupRequested, this,
        [this](const QString& word) { Guarded([&] { LookUpClickedWord(word, LookupSource::ReferenceLink); }); });
    connect(Copy1, &QAction::triggered, this, [this] { Guarded([this] { Copy1Click(); }); });
    connect(SpeedButtonHelp, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButtonHelpClick(); }); });

    // Both timers run from the window's creation; the first tick of TimerHookMouse only stops it.
    TimerHookMouse = new QTimer(this);
    TimerHookMouse->setObjectName(QStringLiteral("TimerHookMouse"));
    TimerHookMouse->setInterval(100);
    connect(TimerHookMouse, &QTimer::timeout, this, [this] { Guarded([this] { TimerHookMouseTimer(); }); });
    TimerHookMouse->start();
    TimerFocusWB = new QTimer(this);
    TimerFocusWB->setObjectName(QStringLiteral("TimerFocusWB"));
    TimerFocusWB->setInterval(300);
    connect(TimerFocusWB, &QTimer::timeout, this, [this] { Guarded([this] { TimerFocusWBTimer(); }); });
    TimerFocusWB->start();
    mouseHook_ = new MouseHook(Emb, TimerHookMouse, this);

    // Tab cycles between the search box and the list; the article view is never a Tab stop.
    setTabOrder(ComboBox1, StringGrid1);
    ComboBox1->setFocus();

    StringGrid1->OnSelectCell
        = [this](qint32 col, qint32 row, bool& canSelect) { StringGrid1SelectCell(col, row, canSelect); };
    StringGrid1->OnMouseMove
        = [this](Qt::KeyboardModifiers shift, int x, int y) { Guarded([&] { StringGrid1MouseMove(shift, x, y); }); };
    ComboBox1->SetListGrid(StringGrid1);
    ComboBox1->OnChange = [this] { Guarded([this] { ComboBox1Change(); }); };
    ComboBox1->OnKeyDown
        = [this](int key, Qt::KeyboardModifiers shift) { Guarded([&] { ComboBox1KeyDown(key, shift); }); };
    ComboBox1->OnMouseEnter = [this] { Guarded([this] { ComboBox1MouseEnter(); }); };
    InstallReadingComfort();
    InstallFullText(topRow);
}

void TForm1::InstallFullText(QHBoxLayout* searchRow)
{
    FullTextPane::Host host;
    host.window = this;
    host.view = Emb;
    host.dictionary = [this]() -> Dictionary* { return viewer_.FormShown() ? &viewer_.Dict() : nullptr; };
    host.searchBox = ComboBox1;
    fullText_ = new FullTextPane(std::move(host), this);
    connect(fullText_, &FullTextPane::ResultsShown, comfort_, &ReadingComfort::ResultsShown);
    searchRow->insertWidget(searchRow->indexOf(SpeedButtonHelp) - 1, fullText_->Button(), 0, Qt::AlignTop);
}

void TForm1::InstallReadingComfort()
{
    ReadingComfort::Host host;
    host.window = this;
    host.view = Emb;
    host.articleColumn = static_cast<QBoxLayout*>(RightPanel->layout());
    // Going back or forward selects the entry in the list, as a click there would.
    host.showEntry = [this](qint32 entry) { SelectEntry(entry); };
    // A results page gone back to is searched afresh; the box and the list stay as they are.
    host.showResults = [this](const QString& query) { fullText_->Search(query); };
    comfort_ = new ReadingComfort(std::move(host), this);
}

void TForm1::setVisible(bool visible)
{
    StartUpState& startUp = viewer_.StartUp();
    const bool firstShow = startUp.FirstShow(visible);
    if (firstShow) {
        LayOutHidden();
        Guarded([this] { FormShow(); });
        // Start-up ended the program, or a close came while it showed a message: never show the
        // window.
        if (!startUp.MayShow())
            return;
    }
    QWidget::setVisible(visible);
    // The window is on the screen and takes typing while the article pane gets its first
    // document; the rest of start-up follows it.
    if (firstShow && startUp.TakeWait())
        Guarded([this] { FinishStartUp(); });
}

namespace {

// What a show does to lay a widget out, parents first: the layout set to the widget's size, then
// the resize that its own layout (or a splitter or a scroll area) acts on, then the children.
void LayOut(QWidget* widget)
{
    if (QLayout* layout = widget->layout())
        layout->activate();
    if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resize(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &resize);
    }
    for (QObject* child : widget->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget && !childWidget->isWindow() && !childWidget->isHidden())
            LayOut(childWidget);
    }
}

} // namespace

void TForm1::LayOutHidden()
{
    // The file steps run before the window exists on the screen (nothing of it is created, so
    // nothing can map it while a message is up), yet the list's first fill needs the controls'
    // real sizes.
    ensurePolished();
    LayOut(this);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (viewer_.StartUp().CloseRunsFormClose())
        Guarded([this] { FormClose(); });
    event->accept();
    // A close while start-up waits for its first page: the wait ends, and start-up ends the program.
    viewer_.StartUp().Close();
    Emb->CancelWait();
}

void TForm1::Terminate()
{
    viewer_.StartUp().Terminate();
    // exit, not quit: quit would close the window and so run FormClose.
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TForm1::FormShow()
{
    setWindowTitle(QStringLiteral("Толковый словарь Ведарова"));
    if (!viewer_.BeginOpening(QString())) {
        ShowMessage(QStringLiteral("Базы словаря не найдены"));
        Terminate();
        return;
    }
    HtmlTail();
    HtmlHead();
    // The renderer makes its blank document on its own processes while the word list loads on a
    // worker thread and the history here; the first article is asked for as soon as the list is
    // filled and is written once that document exists. Every message start-up can give before
    // the window comes from these file steps, so the window need not wait for the renderer.
    Emb->RequestHtml(QString());
    // A history in a link's place is neither read nor written: said once, and the session goes on
    // without one.
    try {
        viewer_.LookupHistory().Start(HistoryPath());
        ComboBox1->SetItems(viewer_.LookupHistory().Entries());
    } catch (const EUnsafeHistory& e) {
        ShowMessage(e.Message());
    }
    viewer_.FinishOpening();
    if (viewer_.IndexedMode()) {
        ShowListWindow(0);
    } else {
        FillWholeList();
        StringGrid1->SetRow(1);
        StringGrid1->SetRow(0);
        ComboBox1->SetText(QString());
    }
    // Before the window, which takes typing at once: what is typed while the article pane waits
    // is typed in Russian, and goes back and forward from the first entry's article.
    ActivateRussianLayout();
    comfort_->StartUpDone();
    viewer_.StartUp().StepsDone();
}

void TForm1::FinishStartUp()
{
    // Events run while the renderer works, the user's typing among them: the newest page asked
    // for is the one shown when the document comes.
    try {
        Emb->WaitForFirstDocument();
    } catch (...) {
        // Without its article pane the window can show nothing (its renderer died or never
        // came): the program ends after the message, as it does without a dictionary, and the
        // window goes with it.
        ReportException(std::current_exception());
        Terminate();
        hide();
        return;
    }
    if (!viewer_.StartUp().WaitEnded()) {
        // FormClose has run while the document was awaited. The application may not have reached
        // its event loop yet, where a last window's close would end it: end it from there.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return;
    }
    InstallMouseHook();
    viewer_.StartUp().Finish();
}

void TForm1::FormClose()
{
    mouseHook_->Remove();
    // A failed save is reported without keeping the window open.
    SaveHistory();
    viewer_.Close();
}

void TForm1::SaveHistory()
{
    try {
        viewer_.LookupHistory().Save();
    } catch (...) {
        ReportException(std::current_exception());
    }
}

void TForm1::AddToHistory()
{
    const HistoryAddition added = viewer_.AddToHistory();
    ComboBox1->ShowHistoryAddition(viewer_.CurrentHeadword(), added);
    // Stored at once, so a crash or a killed session keeps the lookups made so far.
    SaveHistory();
}

bool TForm1::InstallMouseHook()
{
    return mouseHook_->Install();
}

void TForm1::TimerHookMouseTimer()
{
    // Disarmed first, so a failing lookup never leaves it ticking.
    TimerHookMouse->stop();
    LookUpClickedWord(Emb->GetSelectedText());
}

void TForm1::LookUpClickedWord(const QString& clicked, LookupSource source)
{
    const std::optional<QString> word = LookupService::Accept(clicked, source);
    if (!word)
        return;
    // A word the search does not find as it stands (inflected, stressed, typed on the Latin
    // layout) is looked up by the first of its forms that finds an entry, as if that were typed.
    const LookupResult found = viewer_.Look(*word, source);
    // A miss leaves the history, the box and the list as they are: only the pane says so.
    if (!found.Found()) {
        Emb->ShowHtml(viewer_.MissPage(found));
        return;
    }
    // Before the list moves: the history gets the headword of the article the word was found in.
    AddToHistory();
    comfort_->WordLookedUp();
    ComboBox1->SetText(found.form);
    ComboBox1Change();
}

void TForm1::LookUpExternal(const QString& text)
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    LookUpClickedWord(text, LookupSource::DBus);
}

void TForm1::Copy1Click()
{
    QGuiApplication::clipboard()->setText(Emb->GetSelectedText());
}

void TForm1::TimerFocusWBTimer()
{
    if (!PointerOverArticle(Emb))
        return;
    const QWidget* active = QApplication::focusWidget();
    if (!active)
        return;
    if (active->objectName() == QLatin1String("ComboBox1"))
        Emb->SetFocusToDoc();
}

void TForm1::SpeedButtonHelpClick()
{
    ShowAboutBox(this);
}

void TForm1::CaretToEnd()
{
    ComboBox1->CaretToEnd();
}

void TForm1::FillWholeList()
{
    StringGrid1->SetRowCount(viewer_.Count());
    // Served on demand: a million headwords cost nothing until they are painted.
    StringGrid1->SetCellSource(
        [this](qint32 row) { return row >= 0 && row < viewer_.Count() ? viewer_.Headword(row) : QString(); });
}

void TForm1::CentringMoves(qint32 target, qint32 half)
{
    for (const qint32 row : ListWindow::CentringRows(StringGrid1->Row(), target, half, viewer_.Count()))
        StringGrid1->SetRow(row);
}

void TForm1::SelectListRow(qint32 index)
{
    StringGrid1->SetRow(index);
    const qint32 half = (StringGrid1->Height() / WordGrid::DefaultRowHeight) / 2;
    const SelectCellDetached silent(*StringGrid1);
    CentringMoves(index, half);
}

void TForm1::ShowListWindow(qint32 target)
{
    const ListWindow& listWindow = viewer_.MoveRowsTo(target);
    const qint32 visible = StringGrid1->Height() / WordGrid::DefaultRowHeight;
    if (!ListWindow::Fits(visible))
        return;
    const qint32 rows = listWindow.RowCount();
    StringGrid1->SetRowCount(rows);
    for (qint32 r = 0; r < rows; ++r)
        StringGrid1->SetCells(r, viewer_.Headword(listWindow.Entry(r)));
    // Step away and back, so the notification fires for the target even when it is current.
    const bool extraRow = listWindow.TargetOnLastRow();
    {
        const SelectCellDetached silent(*StringGrid1);
        StringGrid1->SetRow(listWindow.WindowTargetRow());
        CentringMoves(target, listWindow.Half(visible));
        if (extraRow)
            StringGrid1->SetRowCount(StringGrid1->RowCount() + 1);
        StringGrid1->SetRow(StringGrid1->Row() + 1);
    }
    StringGrid1->SetRow(StringGrid1->Row() - 1);
    if (extraRow)
        StringGrid1->SetRowCount(StringGrid1->RowCount() - 1);
}

void TForm1::SelectEntry(qint32 entry)
{
    // The row of a word found from the article search's page, or gone back to from it, can be
    // the current one already; its article still takes the page's place.
    const bool leavingResults = fullText_->PageOnShow() && StringGrid1->Row() == entry;
    if (viewer_.IndexedMode()) {
        ShowListWindow(entry);
    } else {
        SelectListRow(entry);
        if (leavingResults && fullText_->PageOnShow()) {
            bool canSelect = true;
            StringGrid1SelectCell(0, entry, canSelect);
        }
    }
}

void TForm1::StringGrid1SelectCell(qint32 ACol, qint32 ARow, bool& CanSelect)
{
    Q_UNUSED(CanSelect);
    const EntryPage shown = viewer_.SelectRow(ARow);
    Q_UNUSED(ACol); // one column
    if (!SameTextIgnoringCase(ComboBox1->Text(), StringGrid1->Cells(ARow)) && viewer_.ClearOnSelect == 1)
        ComboBox1->SetText(QString());
    CaretToEnd();
    // Asked for, never awaited: during start-up the pane may still lack its first document.
    Emb->RequestHtml(shown.page);
    comfort_->ArticleShown(shown.entry, viewer_.ClearOnSelect == 0);
}

void TForm1::StringGrid1MouseMove(Qt::KeyboardModifiers Shift, int X, int Y)
{
    Q_UNUSED(Shift);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    ComboBox1->setFocus(Qt::MouseFocusReason);
    CaretToEnd();
}

void TForm1::ComboBox1Change()
{
    // Text typed with the Latin layout still active also finds what the same keys spell on the
    // Russian one; the box keeps the keys as typed.
    const LookupResult found = viewer_.Look(ComboBox1->Text(), LookupSource::Typed);
    if (!found.Found())
        return;
    viewer_.ClearOnSelect = 0;
    SelectEntry(found.entry);
    viewer_.ClearOnSelect = 1;
}

void TForm1::ComboBox1KeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    Q_UNUSED(Shift);
    if (Key == Qt::Key_Shift)
        ComboBox1->SetText(QString());
    // Enter on a text the list has no place for: looked up as a double-click looks a word up.
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter)
        && !viewer_.Look(ComboBox1->Text(), LookupSource::Typed).Found())
        LookUpClickedWord(ComboBox1->Text(), LookupSource::Entered);
}

void TForm1::ComboBox1MouseEnter()
{
    if (!viewer_.FormShown())
        return;
    const QWidget* active = QApplication::focusWidget();
    if (active == ComboBox1 || (active && ComboBox1->isAncestorOf(active)))
        return;
    ComboBox1->setFocus(Qt::MouseFocusReason);
    CaretToEnd();
}

} // namespace brev::ui
