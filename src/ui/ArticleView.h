#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "dictionary/PageLinks.h"

#include <functional>
#include <utility>
#include <vector>

class QTimer;
class QWebEngineProfile;
class QWebEngineLoadingInfo;
class QWebEngineView;

namespace brev::ui {

class LockedPage;
class PageSchemeHandler;

// The article pane: shows the pages it is given and nothing else. It owns its web view, so
// nothing can load into it except through ShowHtml's numbered loads.
//
// Pages are served from memory under a scheme of our own, so the view never reads the network or
// the file system: every other request is refused. A dictionary's own scripts never run (the
// folding of the page's pod_cat links is done by the viewer), nothing is stored, and a page's
// dialogs and file choosers are answered without asking anyone. An http or https link goes to the
// user's browser only when the user clicked a visible link once (not a double-click), and its
// address shows in a tooltip first. A page that does not load within a few seconds, or a renderer
// that dies, gives way to the newest page asked for, on a fresh renderer; the pane says so when
// that page itself cannot be shown. The browser's own context menu is replaced by a request the
// window answers with its own menu; Ctrl+N never reaches the page; the Tab key never enters the
// view (a click or SetFocusToDoc still gives it the focus); a double-click away from any text
// selects nothing.
class ArticleView : public QWidget {
    Q_OBJECT
public:
    // The scheme of the builder's links to other words of the dictionary.
    static constexpr const char* LookupScheme = kLookupScheme;

    explicit ArticleView(QWidget* parent = nullptr);
    ~ArticleView() override;

    // Must run before the first web engine object of the process exists; the constructor calls
    // it too, which is early enough unless another web view was made first.
    static void RegisterScheme();

    // Replaces the whole document with the page. The first call waits, dispatching events, until
    // the view has its first document (raises brev::Exception when it never comes); later calls
    // only request the page, and the newest request always wins, so two calls in a row leave
    // only the second page.
    void ShowHtml(const QString& html);
    // ShowHtml in two halves, so that work can run between the request and the wait for the
    // first document: the request never waits; the wait does nothing once a document exists.
    // Until then the page counts as visible even while the view is not on the screen, so that
    // its renderer does not run at background priority while start-up waits for it.
    void RequestHtml(const QString& html);
    void WaitForFirstDocument();

    // The selected text of the current document, untrimmed; "" before the first document and
    // while a requested page has not replaced the old one yet (the new page has no selection).
    QString GetSelectedText() const;

    // True once the first document exists.
    bool HasDocument() const { return hasDocument_; }
    // True when the last requested page is the one on show (or the pane's word that it could
    // not be shown).
    bool PageReady() const { return hasDocument_ && shownGeneration_ == requestedGeneration_; }
    // Counts the pages asked for: a caller that notes it after its own request knows its page is
    // still the newest while the count stays the same.
    quint64 PageRequests() const { return requestedGeneration_; }
    // Scrolls the page last requested, once it is on show, so the element with this id (letters,
    // digits, '-' and '_' only) is at the top.
    void ScrollToElement(const QString& id);
    // Runs a script in the page last requested, once it is on show; a page requested later
    // drops it. For a page that fills in what was not known when it was composed.
    void RunInPage(const QString& script, const std::function<void(const QVariant&)>& done = {});

    // Ends a first ShowHtml's wait at once; it then returns without a document and without an
    // error. For a window closed while it waits.
    void CancelWait();

    // Gives the document the keyboard focus; does nothing before the first document.
    void SetFocusToDoc();

    // --- Reading comfort: zoom, the user style sheet and finding in the page. ---
    // The zoom factor of the article, text and layout together; it holds for later pages too.
    void SetZoomFactor(double factor);
    double ZoomFactor() const;
    // A style sheet laid over every page from now on, this one included; the pages themselves
    // stay as composed. Empty: none. The background shows before a page paints.
    void SetUserStyleSheet(const QString& css, const QColor& background = Qt::white);
    // Finds the text in the page on show and highlights every match; an empty text clears the
    // highlight. The callback gets the number of the current match (from 1) and the count.
    void FindText(const QString& text, bool backward, std::function<void(int active, int count)> done);
    // --- End of reading comfort. ---

    // How long the first ShowHtml waits for the view's first document.
    static constexpr int FirstDocumentTimeoutMs = 60000;
    // How long a later page may take to load before its renderer is asked whether it still
    // answers; one that does not within RendererAnswerMs, or that has had its extensions, is
    // given up for a fresh one.
    static constexpr int PageTimeoutMs = 5000;
    static constexpr int RendererAnswerMs = 1000;
    static constexpr int MaxSlowLoadExtensions = 2;
    // What the pane says in place of a page that could not be shown.
    static QString NotShownMessage();

signals:
    // The user asked for a context menu over the article, at this screen position.
    void ContextMenuRequested(QPoint globalPos);
    // The page last requested by ShowHtml is now on show.
    void PageShown();
    // The first document could not be made.
    void FirstLoadFailed();
    // CancelWait was called.
    void WaitCancelled();
    // A link to another word of the dictionary (brev-lookup:WORD) was clicked.
    void LookupRequested(const QString& word);
    // A link to a search of the articles' text (brev-search:, dictionary/PageLinks.h) was clicked.
    void SearchLinkClicked(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QUrl PageUrl(quint64 load) const;
    bool LoadInFlight() const { return loadingGeneration_ != 0; }
    bool IsLoadInFlight(const QUrl& url) const;
    bool AcceptNavigation(const QUrl& url, int type, bool isMainFrame);
    void LoadNewest();
    void AskToOpenLink(const QUrl& url);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnRendererGone();
    void OpenLinkUnlessDoubleClicked(const QUrl& url, quint64 doubleClicks);
    void GiveUpStuckPage();
    void EndStuckRenderer();
    void KeepOutOfTabChain(QObject* child);
    void ScrollIfAsked();
    void RunScriptsIfAsked();

    QWebEngineView* view_ = nullptr;
    QWebEngineProfile* profile_ = nullptr;
    LockedPage* page_ = nullptr;
    PageSchemeHandler* schemeHandler_ = nullptr;
    QTimer* pageTimeout_ = nullptr;
    // The newest page asked for, and the one being loaded (generation 0: none). Each load has a
    // number of its own, so a late report of an abandoned load never passes for a newer one.
    QString pendingHtml_;
    quint64 requestedGeneration_ = 0;
    quint64 loadingGeneration_ = 0;
    quint64 loadSerial_ = 0;
    quint64 shownGeneration_ = 0;
    // The request whose page was loaded again after its renderer died; a second death shows the
    // message instead.
    quint64 retriedGeneration_ = 0;
    quint64 restartedGeneration_ = 0; // the page whose stopped load was started again
    // The renderer was ended on purpose, for a page that would not load.
    bool stuckPageEnded_ = false;
    int slowLoadExtensions_ = 0;
    quint64 stuckGeneration_ = 0;
    bool hasDocument_ = false;
    // The element the page of this request is to be scrolled to once it is on show.
    quint64 scrollGeneration_ = 0;
    QString scrollTarget_;
    quint64 scriptGeneration_ = 0;
    std::vector<std::pair<QString, std::function<void(const QVariant&)>>> scripts_;
    bool firstLoadFailed_ = false;
    bool waitCancelled_ = false;
    // Left-button releases and double-clicks seen on the page, counted, and where the last
    // release was: a web link opens for one single click on a visible link, and for no other.
    quint64 releases_ = 0;
    quint64 releasesUsed_ = 0;
    quint64 doubleClicks_ = 0;
    QElapsedTimer sinceDoubleClick_;
    QPoint lastRelease_;
};

} // namespace brev::ui
