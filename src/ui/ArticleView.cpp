#include "ArticleView.h"

#include "ErrorReporter.h"
#include "UrlOpener.h"
#include "dictionary/Exceptions.h"

#include <QApplication>
#include <QBuffer>
#include <QChildEvent>
#include <QCursor>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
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
#include <QWebEngineView>

#include <csignal>
#include <functional>
#include <memory>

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
const char kViewerScript[]
    = R"(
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
)"
      // The page's own scripts never run, so the folding its pod_cat function did is done here: a click
      // on an element whose click handler is exactly a pod_cat call toggles the named element, as the
      // function would, innermost first as the click bubbles. Nothing else of a handler is read.
      R"(
document.addEventListener('click', function (e) {
    if (!e.isTrusted || e.button !== 0) return;
    for (var el = e.target; el && el.nodeType === Node.ELEMENT_NODE; el = el.parentElement) {
        var call = /^\s*pod_cat\(\s*'([^'"]*)'\s*\)\s*;?\s*$/.exec(el.getAttribute('onclick') || '');
        var target = call && document.getElementById(call[1]);
        if (target) target.style.display = target.style.display == 'none' ? 'block' : 'none';
    }
}, false);
)"
      // The link under a point, when the user can see it: it has text or an image, nothing on its way
      // up hides it or makes it transparent, its text is not transparent, and the point lies on one of
      // its boxes. A transparent link laid over the page is not one.
      R"(
function brevVisibleLinkAt(x, y) {
    var hit = document.elementFromPoint(x, y);
    var link = hit && hit.closest('a[href]');
    if (!link) return '';
    if (!link.textContent.trim() && !link.querySelector('img')) return '';
    for (var el = link; el; el = el.parentElement) {
        var s = getComputedStyle(el);
        if (s.visibility !== 'visible' || parseFloat(s.opacity) < 0.2) return '';
    }
    var colour = /rgba\([^)]*,\s*([\d.]+)\)/.exec(getComputedStyle(link).color);
    if (colour && parseFloat(colour[1]) < 0.2) return '';
    var boxes = link.getClientRects();
    for (var i = 0; i < boxes.length; ++i) {
        var b = boxes[i];
        if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) return link.href;
    }
    return '';
}
)";

// A page in place of one that could not be shown.
QString MessagePage(const QString& text)
{
    return QStringLiteral(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\"></head>"
        "<body style=\"font-family: Arial, Verdana, Helvetica, sans-serif; font-size: 10pt; color: #666666\">"
        "<p>%1</p></body></html>")
        .arg(text.toHtmlEscaped());
}

} // namespace

// Serves the page of the load in flight, and only to the request made for it.
class PageSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // The one page served from now on, at its address; an empty address serves none.
    void Serve(const QUrl& url, const QString& html)
    {
        url_ = url;
        html_ = html.toUtf8();
        served_ = false;
    }

    // Another page for the load in flight, while the engine has not yet asked for the one it
    // was to get: false once it has.
    bool Replace(const QString& html)
    {
        if (url_.isEmpty() || served_)
            return false;
        html_ = html.toUtf8();
        return true;
    }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        if (url_.isEmpty() || job->requestUrl() != url_) {
            job->fail(QWebEngineUrlRequestJob::RequestAborted);
            return;
        }
        auto* body = new QBuffer(job);
        body->setData(html_);
        body->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
        served_ = true;
    }

private:
    QUrl url_;
    QByteArray html_;
    bool served_ = false;
};

// A page that asks its view about every navigation, shows no dialog and gives no file.
class LockedPage : public QWebEnginePage {
public:
    using NavigationPolicy = std::function<bool(const QUrl&, NavigationType, bool)>;

    LockedPage(QWebEngineProfile* profile, NavigationPolicy policy, QObject* parent)
        : QWebEnginePage(profile, parent)
        , policy_(std::move(policy))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return policy_(url, type, isMainFrame);
    }

    // Script errors and console output are never shown or logged.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override { }
    // A page's questions are answered without asking the user. The one that may still come, the
    // leave-page question, is answered yes, so no page can keep the next one out.
    void javaScriptAlert(const QUrl&, const QString&) override { }
    bool javaScriptConfirm(const QUrl&, const QString&) override { return true; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override { return {}; }

private:
    NavigationPolicy policy_;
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

QString ArticleView::NotShownMessage()
{
    return QStringLiteral("Статью не удалось показать.");
}

ArticleView::ArticleView(QWidget* parent)
    : QWidget(parent)
{
    RegisterScheme();

    // A profile of our own without storage: nothing of the view is written to disk, and no
    // cookie is kept even in memory.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->cookieStore()->setCookieFilter([](const QWebEngineCookieStore::FilterRequest&) { return false; });
    profile_->setUrlRequestInterceptor(new RefuseForeignRequests(profile_));
    schemeHandler_ = new PageSchemeHandler(this);
    profile_->installUrlSchemeHandler(kScheme, schemeHandler_);

    page_ = new LockedPage(
        profile_,
        [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            return AcceptNavigation(url, type, isMainFrame);
        },
        this);
    QWebEngineSettings* settings = page_->settings();
    // No script of a page runs; the viewer's own run in a world of their own, which this leaves on.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    connect(page_, &QWebEnginePage::loadingChanged, this, &ArticleView::OnLoadingChanged);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] {
        // Answered from the event loop, away from the engine's own report.
        QTimer::singleShot(0, this, [this] { Guarded([this] { OnRendererGone(); }); });
    });
    pageTimeout_ = new QTimer(this);
    pageTimeout_->setSingleShot(true);
    pageTimeout_->setInterval(PageTimeoutMs);
    connect(pageTimeout_, &QTimer::timeout, this, &ArticleView::GiveUpStuckPage);
    // A link that asks for a new window (target="_blank") opens in the user's browser as a link
    // does; a window a script opens by itself is dropped.
    connect(page_, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        if (request.isUserInitiated() && IsWebAddress(request.requestedUrl()))
            AskToOpenLink(request.requestedUrl());
    });
    // The address of a link shows before it can be followed.
    connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& url) {
        if (url.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(QCursor::pos(), url, view_);
    });
    QWebEngineScript viewerScript;
    viewerScript.setName(QStringLiteral("brev-viewer"));
    viewerScript.setSourceCode(QString::fromLatin1(kViewerScript));
    viewerScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    viewerScript.setWorldId(QWebEngineScript::ApplicationWorld);
    viewerScript.setRunsOnSubFrames(false);
    page_->scripts().insert(viewerScript);

    view_ = new QWebEngineView(this);
    view_->setPage(page_);
    // The browser's menu never shows; the window gets the request.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { emit ContextMenuRequested(view_->mapToGlobal(pos)); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
    setFocusPolicy(Qt::ClickFocus);
    view_->setFocusPolicy(Qt::ClickFocus);
    view_->installEventFilter(this);
    for (QObject* child : view_->children())
        KeepOutOfTabChain(child);
}

ArticleView::~ArticleView()
{
    // The page must go before its profile, and the view before its page.
    delete view_;
    view_ = nullptr;
    delete page_;
    page_ = nullptr;
}

QUrl ArticleView::PageUrl(quint64 load) const
{
    return QUrl(QString::fromLatin1(kScheme) + QStringLiteral("://article/") + QString::number(load));
}

bool ArticleView::IsLoadInFlight(const QUrl& url) const
{
    return LoadInFlight() && url == PageUrl(loadSerial_);
}

bool ArticleView::AcceptNavigation(const QUrl& url, int type, bool isMainFrame)
{
    if (!isMainFrame)
        return false;
    if (IsLoadInFlight(url))
        return true;
    // A jump within the page would cancel a load in flight, so it waits for the load's end.
    if (url.hasFragment() && url.adjusted(QUrl::RemoveFragment) == page_->url().adjusted(QUrl::RemoveFragment))
        return !LoadInFlight();
    if (type == QWebEnginePage::NavigationTypeLinkClicked && IsWebAddress(url))
        AskToOpenLink(url);
    // A cross-reference the dictionary made a link: the word is looked up, the page stays.
    else if (type == QWebEnginePage::NavigationTypeLinkClicked && url.scheme() == QLatin1String(LookupScheme))
        emit LookupRequested(url.path(QUrl::FullyDecoded));
    // A search of the articles: the window runs it and shows its results as a new page.
    else if (type == QWebEnginePage::NavigationTypeLinkClicked && url.scheme() == QLatin1String(kSearchScheme))
        emit SearchLinkClicked(url);
    return false;
}

void ArticleView::AskToOpenLink(const QUrl& url)
{
    // One click opens at most one link, and only a click the user made on the page.
    if (releasesUsed_ == releases_)
        return;
    releasesUsed_ = releases_;
    const quint64 doubleClicks = doubleClicks_;
    const double zoom = view_->zoomFactor() > 0 ? view_->zoomFactor() : 1.0;
    const QString probe
        = QStringLiteral("brevVisibleLinkAt(%1, %2)").arg(lastRelease_.x() / zoom).arg(lastRelease_.y() / zoom);
    QPointer<ArticleView> self(this);
    page_->runJavaScript(probe, QWebEngineScript::ApplicationWorld, [self, url, doubleClicks](const QVariant& href) {
        if (!self || QUrl(href.toString()).toEncoded() != url.toEncoded())
            return;
        // The first click of a double-click (a lookup) opens nothing: wait for a second.
        QTimer::singleShot(QApplication::doubleClickInterval(), self,
            [self, url, doubleClicks] { self->OpenLinkUnlessDoubleClicked(url, doubleClicks); });
    });
}

void ArticleView::OpenLinkUnlessDoubleClicked(const QUrl& url, quint64 doubleClicks)
{
    if (doubleClicks_ != doubleClicks)
        return;
    // The opener's result is not looked at: a link that no browser takes simply stays unopened.
    Guarded([&] { OpenUrl(url); });
}

void ArticleView::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (!IsLoadInFlight(info.url()))
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        pageTimeout_->stop();
        shownGeneration_ = loadingGeneration_;
        hasDocument_ = true;
        loadingGeneration_ = 0;
        if (shownGeneration_ == requestedGeneration_) {
            ScrollIfAsked();
            RunScriptsIfAsked();
            emit PageShown();
        } else
            LoadNewest();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus: {
        pageTimeout_->stop();
        const bool newerWaits = loadingGeneration_ != requestedGeneration_;
        // The engine sometimes stops the load that follows a link it was refused (a search's
        // next results, a cross-reference): the page asked for is loaded once more rather than
        // never shown.
        const bool stoppedByEngine = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus && hasDocument_
            && restartedGeneration_ != loadingGeneration_;
        const quint64 stopped = loadingGeneration_;
        loadingGeneration_ = 0;
        if (newerWaits) {
            LoadNewest();
        } else if (stoppedByEngine) {
            restartedGeneration_ = stopped;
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

void ArticleView::GiveUpStuckPage()
{
    if (!LoadInFlight())
        return;
    // A renderer that still answers is slow, not stuck (a busy machine, a long article): it gets
    // more time, up to a limit. One that does not answer within a second is stuck.
    if (slowLoadExtensions_ < MaxSlowLoadExtensions) {
        const quint64 load = loadSerial_;
        auto answered = std::make_shared<bool>(false);
        page_->runJavaScript(
            QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [answered](const QVariant&) { *answered = true; });
        QTimer::singleShot(RendererAnswerMs, this, [this, load, answered] {
            if (!LoadInFlight() || loadSerial_ != load)
                return;
            if (*answered) {
                ++slowLoadExtensions_;
                pageTimeout_->start();
            } else {
                EndStuckRenderer();
            }
        });
        return;
    }
    EndStuckRenderer();
}

void ArticleView::EndStuckRenderer()
{
    // The renderer of a page that never finishes (a parse or layout without end, or memory
    // without bound) answers no later page either: end it, and the next load gets a fresh one.
    stuckPageEnded_ = true;
    stuckGeneration_ = loadingGeneration_;
    const qint64 pid = page_->renderProcessPid();
    if (pid > 0)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    else
        OnRendererGone();
}

void ArticleView::OnRendererGone()
{
    pageTimeout_->stop();
    loadingGeneration_ = 0;
    // Nothing is on show until the next load ends.
    shownGeneration_ = 0;
    schemeHandler_->Serve({}, {});
    if (!hasDocument_) {
        firstLoadFailed_ = true;
        emit FirstLoadFailed();
        return;
    }
    // The newest page asked for is shown on a fresh renderer. The page that would not load, or
    // one whose renderer died twice, is not tried again: the pane says it could not be shown.
    if (stuckPageEnded_) {
        stuckPageEnded_ = false;
        if (stuckGeneration_ == requestedGeneration_)
            pendingHtml_ = MessagePage(NotShownMessage());
    } else if (retriedGeneration_ == requestedGeneration_) {
        pendingHtml_ = MessagePage(NotShownMessage());
    } else {
        retriedGeneration_ = requestedGeneration_;
    }
    LoadNewest();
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
    // in flight, and the pages asked for in between are never loaded; a load that does not end
    // in time has its renderer ended (the first document has its own limit).
    // The first document, while the engine has not yet asked for its page, simply gets the
    // newest one: the first article, asked for while the renderer starts for the blank
    // document, comes with that document instead of after it. (Not later: a page that got
    // stuck would then be charged to the newer one that took its load.)
    if (!LoadInFlight())
        LoadNewest();
    else if (!hasDocument_ && schemeHandler_->Replace(html))
        loadingGeneration_ = requestedGeneration_;
    // The first document is asked for before the window reaches the screen, and the renderer of a
    // page that counts as hidden runs at background priority: on a busy machine the start-up
    // then waits on a renderer that gets the smallest share of the processor. So the page counts
    // as visible until its first document exists; the view's own show and hide take over after.
    // (It must follow the first load, which creates what the setting applies to.)
    if (!hasDocument_)
        page_->setVisible(true);
}

void ArticleView::LoadNewest()
{
    loadingGeneration_ = requestedGeneration_;
    const QUrl url = PageUrl(++loadSerial_);
    schemeHandler_->Serve(url, pendingHtml_);
    slowLoadExtensions_ = 0;
    if (hasDocument_)
        pageTimeout_->start();
    page_->load(url);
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

void ArticleView::ScrollToElement(const QString& id)
{
    for (const QChar c : id)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_')
            return;
    scrollGeneration_ = requestedGeneration_;
    scrollTarget_ = id;
    if (PageReady())
        ScrollIfAsked();
}

void ArticleView::RunInPage(const QString& script, const std::function<void(const QVariant&)>& done)
{
    if (scriptGeneration_ != requestedGeneration_)
        scripts_.clear();
    scriptGeneration_ = requestedGeneration_;
    scripts_.emplace_back(script, done);
    if (PageReady())
        RunScriptsIfAsked();
}

void ArticleView::RunScriptsIfAsked()
{
    if (scripts_.empty() || scriptGeneration_ != shownGeneration_)
        return;
    for (const auto& [script, done] : scripts_) {
        if (done)
            page_->runJavaScript(script, QWebEngineScript::ApplicationWorld, done);
        else
            page_->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }
    scripts_.clear();
}

void ArticleView::ScrollIfAsked()
{
    if (scrollTarget_.isEmpty() || scrollGeneration_ != shownGeneration_)
        return;
    page_->runJavaScript(
        QStringLiteral("(function () { var e = document.getElementById('%1'); if (e) e.scrollIntoView(); })();")
            .arg(scrollTarget_),
        QWebEngineScript::ApplicationWorld);
    scrollTarget_.clear();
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

void ArticleView::KeepOutOfTabChain(QObject* child)
{
    if (!child->isWidgetType())
        return;
    child->installEventFilter(this);
    static_cast<QWidget*>(child)->setFocusPolicy(Qt::ClickFocus);
}

bool ArticleView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_) {
        // The view's render widget comes and goes with its renderer.
        if (event->type() == QEvent::ChildAdded)
            KeepOutOfTabChain(static_cast<QChildEvent*>(event)->child());
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
        // The render widget sets its own focus policy after it is added; take it back.
        if (watched->isWidgetType())
            static_cast<QWidget*>(watched)->setFocusPolicy(Qt::ClickFocus);
        break;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            ++doubleClicks_;
            sinceDoubleClick_.start();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The release that ends a double-click is no click of its own.
            if (sinceDoubleClick_.isValid() && !sinceDoubleClick_.hasExpired(QApplication::doubleClickInterval())) {
                sinceDoubleClick_.invalidate();
                releasesUsed_ = ++releases_;
            } else {
                ++releases_;
            }
            lastRelease_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        }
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
    return QWidget::eventFilter(watched, event);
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
