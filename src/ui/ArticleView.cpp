#include "ArticleView.h"

#include "ErrorReporter.h"
#include "UrlOpener.h"
#include "dictionary/Exceptions.h"

#include <QBuffer>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEngineFindTextResult>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace brev::ui {

namespace {

// Pages live under this scheme; the view loads nothing else.
const QByteArray kScheme = QByteArrayLiteral("brev-page");

bool IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// Refuses every request that would reach the network or the file system. data: addresses stay,
// since they carry their bytes in the page itself.
class RefuseForeignRequests : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme().toLower();
        if (scheme != QLatin1String(kScheme) && scheme != u"data")
            info.block(true);
    }
};

// A double-click away from any text selects nothing. Left alone, the browser selects the word or
// mark nearest to the pointer (the closing full stop, for a double-click below the article), and
// the double-click lookup would look that up. The test is whether the pointer lies on one of the
// line boxes of the text node nearest to it.
const char kNoSelectionAwayFromText[] = R"(
document.addEventListener('mousedown', function (e) {
    if (e.button !== 0 || e.detail < 2) return;
    var caret = document.caretRangeFromPoint(e.clientX, e.clientY);
    var node = caret && caret.startContainer;
    if (node && node.nodeType === Node.TEXT_NODE) {
        var line = document.createRange();
        line.selectNodeContents(node);
        var boxes = line.getClientRects();
        for (var i = 0; i < boxes.length; ++i) {
            var b = boxes[i];
            if (e.clientX >= b.left && e.clientX <= b.right && e.clientY >= b.top && e.clientY <= b.bottom) return;
        }
    }
    e.preventDefault();
    window.getSelection().removeAllRanges();
}, true);
)";

} // namespace

// Serves the page of the load in flight, and only to the request made for it.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    PageSchemeHandler(ArticleView* view)
        : QWebEngineUrlSchemeHandler(view)
        , view_(view)
    {
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        if (!view_->IsLoadInFlight(job->requestUrl())) {
            job->fail(QWebEngineUrlRequestJob::RequestAborted);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(view_->loadingHtml_.toUtf8());
        body->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
    }

private:
    ArticleView* view_;
};

// Lets through only our own loads and same-page jumps; web links go to the user's browser.
class ArticlePage : public QWebEnginePage {
public:
    ArticlePage(QWebEngineProfile* profile, ArticleView* view)
        : QWebEnginePage(profile, view)
        , view_(view)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return false;
        if (view_->IsLoadInFlight(url))
            return true;
        // A jump within the page would cancel a load in flight, so it waits for the load's end.
        if (url.hasFragment() && url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment))
            return !view_->LoadInFlight();
        if (type == NavigationTypeLinkClicked && IsWebAddress(url))
            view_->OpenLink(url);
        // A cross-reference the dictionary made a link: the word is looked up, the page stays.
        else if (type == NavigationTypeLinkClicked && url.scheme() == QLatin1String(ArticleView::LookupScheme))
            emit view_->LookupRequested(url.path(QUrl::FullyDecoded));
        return false;
    }

    // Script errors and console output are never shown or logged.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override { }

private:
    ArticleView* view_;
};

void ArticleView::RegisterScheme()
{
    static const bool registered = [] {
        QWebEngineUrlScheme scheme(kScheme);
        // One host for every page: one origin, so each new page reuses the renderer of the last one.
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        QWebEngineUrlScheme::registerScheme(scheme);
        return true;
    }();
    Q_UNUSED(registered);
}

ArticleView::ArticleView(QWidget* parent)
    : QWebEngineView(parent)
{
    RegisterScheme();

    // A profile of our own without storage: nothing of the view is written to disk.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setUrlRequestInterceptor(new RefuseForeignRequests(profile_));
    schemeHandler_ = new PageSchemeHandler(this);
    profile_->installUrlSchemeHandler(kScheme, schemeHandler_);

    page_ = new ArticlePage(profile_, this);
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    connect(page_, &QWebEnginePage::loadingChanged, this, &ArticleView::OnLoadingChanged);
    stalledLoad_ = new QTimer(this);
    stalledLoad_->setSingleShot(true);
    stalledLoad_->setInterval(StalledLoadMs);
    connect(stalledLoad_, &QTimer::timeout, this, &ArticleView::LoadNewest);
    // A link that asks for a new window (target="_blank") opens in the user's browser when the
    // user clicked it; a window a script opens by itself is dropped.
    connect(page_, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        if (request.isUserInitiated() && IsWebAddress(request.requestedUrl()))
            OpenLink(request.requestedUrl());
    });
    QWebEngineScript noStraySelection;
    noStraySelection.setName(QStringLiteral("no-selection-away-from-text"));
    noStraySelection.setSourceCode(QString::fromLatin1(kNoSelectionAwayFromText));
    noStraySelection.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noStraySelection.setWorldId(QWebEngineScript::ApplicationWorld);
    noStraySelection.setRunsOnSubFrames(false);
    page_->scripts().insert(noStraySelection);
    setPage(page_);

    setFocusPolicy(Qt::ClickFocus);
    for (QObject* child : children())
        KeepOutOfTabChain(child);
}

ArticleView::~ArticleView()
{
    // The page must go before its profile.
    delete page_;
    page_ = nullptr;
}

QUrl ArticleView::PageUrl(quint64 generation) const
{
    return QUrl(QString::fromLatin1(kScheme) + QStringLiteral("://article/") + QString::number(generation));
}

bool ArticleView::IsLoadInFlight(const QUrl& url) const
{
    return LoadInFlight() && url == PageUrl(loadingGeneration_);
}

void ArticleView::OpenLink(const QUrl& url)
{
    // The opener's result is not looked at: a link that no browser takes simply stays unopened.
    Guarded([&] { OpenUrl(url); });
}

void ArticleView::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (!IsLoadInFlight(info.url()))
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        shownGeneration_ = loadingGeneration_;
        hasDocument_ = true;
        loadingGeneration_ = 0;
        if (shownGeneration_ == requestedGeneration_)
            emit PageShown();
        else
            LoadNewest();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus: {
        const bool newerWaits = loadingGeneration_ != requestedGeneration_;
        loadingGeneration_ = 0;
        if (newerWaits) {
            LoadNewest();
        } else if (!hasDocument_) {
            firstLoadFailed_ = true;
            emit FirstLoadFailed();
        }
        break;
    }
    case QWebEngineLoadingInfo::LoadStartedStatus:
        break;
    }
}

void ArticleView::ShowHtml(const QString& html)
{
    RequestHtml(html);
    WaitForFirstDocument();
}

void ArticleView::RequestHtml(const QString& html)
{
    pendingHtml_ = html;
    ++requestedGeneration_;
    // One load at a time: a load started while the last one is still under way can vanish
    // without a word (the engine reports neither its start nor its end), which would leave the
    // older page on show as if it were the newest. A newer request waits for the end of the one
    // in flight, and the pages asked for in between are never loaded. Should that end never come,
    // the newest page is loaded anyway after a while (the first document has its own limit).
    if (!LoadInFlight())
        LoadNewest();
    else if (hasDocument_ && !stalledLoad_->isActive())
        stalledLoad_->start();
    // The first document is awaited before the window reaches the screen, and the renderer of a
    // page that counts as hidden runs at background priority: on a busy machine the start-up
    // then waits on a renderer that gets the smallest share of the processor. So the page counts
    // as visible until its first document exists; the view's own show and hide take over after.
    // (It must follow the first load, which creates what the setting applies to.)
    if (!hasDocument_)
        page_->setVisible(true);
}

void ArticleView::LoadNewest()
{
    stalledLoad_->stop();
    loadingGeneration_ = requestedGeneration_;
    loadingHtml_ = pendingHtml_;
    page_->load(PageUrl(loadingGeneration_));
}

void ArticleView::WaitForFirstDocument()
{
    if (hasDocument_)
        return;

    // The view has no document yet: wait for it, dispatching events as the first blank page of
    // the start-up expects. A call made from inside this wait waits too; its newer page wins.
    firstLoadFailed_ = false;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(this, &ArticleView::PageShown, &loop, &QEventLoop::quit);
    // The first document may be an older page than the newest, which then goes on loading.
    connect(page_, &QWebEnginePage::loadingChanged, &loop, &QEventLoop::quit);
    connect(this, &ArticleView::FirstLoadFailed, &loop, &QEventLoop::quit);
    connect(this, &ArticleView::WaitCancelled, &loop, &QEventLoop::quit);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const QDeadlineTimer deadline(FirstDocumentTimeoutMs);
    limit.start(FirstDocumentTimeoutMs);
    // exec() answers at once, without running events, while the application is exiting.
    while (!hasDocument_ && !firstLoadFailed_ && !waitCancelled_ && !deadline.hasExpired() && loop.exec() == 0) { }
    if (waitCancelled_)
        return;
    if (!hasDocument_)
        throw brev::Exception(QStringLiteral("Окно статьи не получило документ"));
}

void ArticleView::CancelWait()
{
    waitCancelled_ = true;
    emit WaitCancelled();
}

QString ArticleView::GetSelectedText() const
{
    if (!PageReady())
        return {};
    return page_->selectedText();
}

void ArticleView::SetFocusToDoc()
{
    // Without a document there is nothing to type into; the focus stays where it is.
    if (!hasDocument_)
        return;
    setFocus(Qt::OtherFocusReason);
}

void ArticleView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    emit ContextMenuRequested(event->globalPos());
}

void ArticleView::childEvent(QChildEvent* event)
{
    QWebEngineView::childEvent(event);
    if (event->added())
        KeepOutOfTabChain(event->child());
}

void ArticleView::KeepOutOfTabChain(QObject* child)
{
    if (!child->isWidgetType())
        return;
    child->installEventFilter(this);
    static_cast<QWidget*>(child)->setFocusPolicy(Qt::ClickFocus);
}

bool ArticleView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
        // The render widget sets its own focus policy after it is added; take it back.
        if (watched->isWidgetType())
            static_cast<QWidget*>(watched)->setFocusPolicy(Qt::ClickFocus);
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_N && mods == Qt::ControlModifier) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

// --- Reading comfort ---------------------------------------------------------------------------

namespace {

const QString kUserStyleId = QStringLiteral("brev-user-style");

// Adds (or replaces, or with an empty text removes) the user style element. A page's scripts run
// in another world and never see it; as a child of the root element it needs no <head> yet, so
// it is in place before the first paint and a dark page never flashes white.
QString UserStyleScript(const QString& css)
{
    QString literal = css;
    literal.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'`', QStringLiteral("\\`"))
        .replace(u'$', QStringLiteral("\\$"));
    return QStringLiteral(
        "(function () {"
        "var css = `%1`, id = '%2';"
        "function put() {"
        "  var old = document.getElementById(id); if (old) old.remove();"
        "  if (!css) return;"
        "  var s = document.createElement('style'); s.id = id; s.textContent = css;"
        "  document.documentElement.appendChild(s);"
        "}"
        "if (document.documentElement) put();"
        "else new MutationObserver(function (m, o) {"
        "  if (document.documentElement) { o.disconnect(); put(); } }).observe(document, { childList: true });"
        "})();")
        .arg(literal, kUserStyleId);
}

} // namespace

void ArticleView::SetZoomFactor(double factor)
{
    page_->setZoomFactor(factor);
}

double ArticleView::ZoomFactor() const
{
    return page_->zoomFactor();
}

void ArticleView::SetUserStyleSheet(const QString& css, const QColor& background)
{
    QWebEngineScriptCollection& scripts = page_->scripts();
    for (const QWebEngineScript& old : scripts.find(kUserStyleId))
        scripts.remove(old);
    if (!css.isEmpty()) {
        QWebEngineScript style;
        style.setName(kUserStyleId);
        style.setSourceCode(UserStyleScript(css));
        style.setInjectionPoint(QWebEngineScript::DocumentCreation);
        style.setWorldId(QWebEngineScript::ApplicationWorld);
        style.setRunsOnSubFrames(false);
        scripts.insert(style);
    }
    // The page on show changes at once, without a reload.
    if (hasDocument_)
        page_->runJavaScript(UserStyleScript(css), QWebEngineScript::ApplicationWorld);
    // What shows before a page paints, and around it.
    page_->setBackgroundColor(background);
}

void ArticleView::FindText(const QString& text, bool backward, std::function<void(int active, int count)> done)
{
    const QWebEnginePage::FindFlags flags = backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags();
    page_->findText(text, flags, [done = std::move(done)](const QWebEngineFindTextResult& result) {
        if (done)
            done(result.activeMatch(), result.numberOfMatches());
    });
}

} // namespace brev::ui
