/*
 * Searches the texts of the articles and shows the results as a page in the article view. A query
 * comes from the search box or from a link in a results page, goes through OpenIndex, and is then
 * run and composed by ShowResults. When the index is missing or unreadable the user is asked, a
 * worker thread builds it, and IndexingFinished runs the newest waiting query. Counting the
 * matches of a common query runs on a thread of its own, and generation numbers keep a late count
 * from reaching a newer search. The pane's own fields are touched only on its own thread.
 */
#include "FullTextPane.h"

#include "ArticleView.h"
#include "ErrorReporter.h"
#include "SearchBox.h"

#include "dictionary/Dictionary.h"
#include "dictionary/PageLinks.h"
#include "fulltext/FullTextIndex.h"
#include "fulltext/FullTextSearch.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressDialog>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

#include <unistd.h>

namespace brev::ui {

namespace {

// Lines of text under a magnifying glass, in the button's text colour.
QIcon SearchTextIcon(const QColor& ink)
{
    // The pixmap is 32 by 32 device pixels, but with the ratio set the drawing below uses 16 by 16
    // logical coordinates.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen lines(ink, 1.2);
    lines.setCapStyle(Qt::FlatCap);
    p.setPen(lines);
    p.drawLine(QPointF(1, 2.5), QPointF(12, 2.5));
    p.drawLine(QPointF(1, 5.5), QPointF(7, 5.5));
    p.drawLine(QPointF(1, 8.5), QPointF(5, 8.5));
    p.drawLine(QPointF(1, 11.5), QPointF(5, 11.5));
    QPen glass(ink, 1.6);
    glass.setCapStyle(Qt::RoundCap);
    p.setPen(glass);
    p.drawEllipse(QPointF(10, 9), 3.2, 3.2);
    p.drawLine(QPointF(12.4, 11.4), QPointF(15, 14));
    return QIcon(pixmap);
}

bool FolderWritable(const QString& folder)
{
    // Creating a file in a folder needs both write and search permission on it.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace

// State of one build, shared by the pane, the progress dialog's handlers and the worker. The
// atomics are used while the worker runs; outcome and error are plain, so the pane reads them only
// after waiting for the thread. The outcome starts as Failed, so a handler that only sets the
// error text reports a failure.
struct FullTextPane::Job {
    QString folder;
    QString pendingQuery;
    std::atomic<bool> cancel { false };
    std::atomic<qint64> done { 0 };
    std::atomic<qint64> total { 0 };
    // Set by the worker before it ends.
    enum class Outcome { Built, Cancelled, Failed } outcome = Outcome::Failed;
    QString error;
};

QString FullTextPane::OfferText()
{
    return QStringLiteral("Для поиска по текстам статей словарю нужен указатель. Построить его сейчас? "
                          "Это делается один раз; словарём можно пользоваться, пока он строится.");
}

QString FullTextPane::UnreadableText()
{
    return QStringLiteral("Указатель для поиска по текстам статей не читается: он повреждён, построен "
                          "другой версией программы или по другим файлам словаря. Построить его заново?");
}

QString FullTextPane::ReadOnlyText(const QString& folder)
{
    return QStringLiteral("Указатель для поиска по текстам статей нельзя построить: папка словаря «%1» "
                          "закрыта для записи.")
        .arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
}

QString FullTextPane::FailedText(const QString& detail)
{
    return QStringLiteral("Указатель для поиска по текстам статей построить не удалось.\n%1").arg(detail);
}

FullTextPane::FullTextPane(Host host, QObject* parent)
    : QObject(parent)
    , host_(std::move(host))
{
    setObjectName(QStringLiteral("FullTextPane"));
    button_ = new QToolButton(host_.window);
    button_->setObjectName(QStringLiteral("SpeedButtonFullText"));
    button_->setIcon(SearchTextIcon(button_->palette().color(QPalette::ButtonText)));
    button_->setToolTip(QStringLiteral("Искать в текстах статей (Ctrl+Shift+F)"));
    button_->setAccessibleName(QStringLiteral("Искать в текстах статей"));
    button_->setAutoRaise(true);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setFixedSize(23, 22);
    connect(button_, &QToolButton::clicked, this, [this] { Guarded([this] { SearchBoxText(false); }); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), host_.window);
    connect(shortcut, &QShortcut::activated, this, [this] { Guarded([this] { SearchBoxText(true); }); });
    // Seen before the box's own handling, which empties it on Shift.
    host_.searchBox->lineEdit()->installEventFilter(this);
    connect(host_.view, &ArticleView::SearchLinkClicked, this,
        [this](const QUrl& url) { Guarded([&] { FollowLink(url); }); });
}

FullTextPane::~FullTextPane()
{
    // A count has no way to be cancelled, so closing waits for it to end. A QThread must not be
    // destroyed while it runs.
    for (QThread* counter : counters_) {
        counter->wait();
        delete counter;
    }
    // A window closed while the index is built: the build stops (and leaves no file) before the
    // window goes.
    if (worker_) {
        // The worker's progress callback sees the flag and returns false, which ends the build;
        // only then can the thread be deleted.
        job_->cancel = true;
        worker_->wait();
        delete worker_;
    }
}

bool FullTextPane::eventFilter(QObject* watched, QEvent* event)
{
    // Watches the keys without consuming them. Shift saves the text, other modifiers leave the
    // saved text alone, and any other key forgets it, so it is at hand only while the shortcut is
    // being pressed.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Shift:
            if (!host_.searchBox->Text().isEmpty())
                beforeShift_ = host_.searchBox->Text();
            break;
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            break;
        default:
            beforeShift_.clear();
        }
    }
    return QObject::eventFilter(watched, event);
}

void FullTextPane::SearchBoxText(bool fromShortcut)
{
    // A click on the button searches for what the box holds now; saved text is used only for the
    // shortcut, and is dropped in both cases.
    QString text = host_.searchBox->Text();
    if (fromShortcut && text.isEmpty() && !beforeShift_.isEmpty()) {
        // The shortcut's Shift emptied the box: its text comes back, and is searched for.
        text = beforeShift_;
        host_.searchBox->SetText(text);
        host_.searchBox->CaretToEnd();
    }
    beforeShift_.clear();
    Search(text);
}

bool FullTextPane::PageOnShow() const
{
    // The view's request number was noted right after the results were shown; a different number
    // now means another page was asked for since. Zero means no results were shown yet.
    return pageRequest_ != 0 && host_.view->PageRequests() == pageRequest_;
}

void FullTextPane::Search(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    ShowResults(text, 0);
}

void FullTextPane::FollowLink(const QUrl& url)
{
    const std::optional<SearchLink> link = ParseSearchLink(url);
    if (link)
        ShowResults(link->query, link->from);
}

bool FullTextPane::OpenIndex(const QString& pendingQuery)
{
    // An opened index is kept for later searches until a query fails on it.
    if (search_)
        return true;
    Dictionary* dictionary = host_.dictionary ? host_.dictionary() : nullptr;
    if (!dictionary)
        return false;
    if (worker_) {
        // Asked again while the index is being built: the newest query runs when it is done.
        job_->pendingQuery = pendingQuery;
        if (progress_)
            progress_->raise();
        return false;
    }
    try {
        // The kind of exception picks the question asked. Even when the user agrees, the result is
        // false: the build has only begun, and the query runs from IndexingFinished.
        search_ = std::make_unique<FullTextSearch>(*dictionary);
        return true;
    } catch (const FullTextMissing&) {
        OfferIndex(OfferText(), pendingQuery);
    } catch (const FullTextError&) {
        OfferIndex(UnreadableText(), pendingQuery);
    }
    return false;
}

void FullTextPane::OfferIndex(const QString& question, const QString& pendingQuery)
{
    if (AskQuestion(question))
        StartIndexing(pendingQuery);
}

// Shows results starting at the given offset, either added to the lines on show or as a new
// search.
void FullTextPane::ShowResults(const QString& query, qint64 from)
{
    if (!OpenIndex(query))
        return;
    bool countAfterPaint = false;
    bool adding = false;
    FullTextQuery translated;
    try {
        translated = search_->Translate(query);
        // More of the results on show are added to them; anything else starts afresh.
        adding = from > 0 && query == query_ && from == qint64(lines_.size()) && PageOnShow();
        // With 50 lines held, a link asking for more from 50 adds to them, while one from 100 or
        // from a page no longer on show restarts at 0. The new generation makes counts for the
        // former search stale.
        if (!adding) {
            query_ = query;
            lines_.clear();
            from = 0;
            ++searchGeneration_;
        }
        const Dictionary& dictionary = *host_.dictionary();
        // Still negative after Find when the matches have not been counted.
        qint64 total = -1;
        for (FullTextResult& found : search_->Find(translated, from, kResultsPerPage, &total))
            lines_.push_back({ dictionary.Headword(found.entry).toString(), std::move(found.snippet) });
        if (!adding) {
            counted_ = total >= 0;
            // A query with many matches is shown at once and counted after, off this thread, once
            // the page has been painted: counting every match of a common word takes longer than
            // finding the first page, and on a busy machine would slow its painting.
            total_ = counted_ ? total : qMax<qint64>(kRankedMatches, qint64(lines_.size()));
        }
        // Not counted yet: counting starts once this page has painted (once only for a search,
        // whose more lines can be asked for before its first page has painted).
        countAfterPaint = !counted_;
        // The matches found a moment ago can be more than the count said.
        total_ = qMax(total_, qint64(lines_.size()));
    } catch (const FullTextError&) {
        // Damage that only a query meets: the index is dropped and offered afresh.
        search_.reset();
        OfferIndex(UnreadableText(), query);
        return;
    }
    // The page is composed anew from all the lines held, not only the added ones. The request
    // number has to be read after ShowHtml, or PageOnShow would compare with the former page.
    host_.view->ShowHtml(ComposeResultsPage(query_, total_, lines_, counted_));
    pageRequest_ = host_.view->PageRequests();
    if (!adding)
        emit ResultsShown(query_);
    if (countAfterPaint) {
        // The inner frame callback runs one frame after the outer, by when the page has had a
        // chance to paint. By then the pane may be gone or another search begun, so both are
        // checked.
        host_.view->RunInPage(
            QStringLiteral("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(1))))"),
            [self = QPointer<FullTextPane>(this), translated, generation = searchGeneration_](const QVariant&) {
                Guarded([&] {
                    if (self && generation == self->searchGeneration_)
                        self->StartCount(translated);
                });
            });
    }
    // Brings the first added line into view; a restarted search has its offset back at 0 and stays
    // at the top.
    if (from > 0)
        host_.view->ScrollToElement(QStringLiteral("r%1").arg(from));
}

void FullTextPane::StartCount(const FullTextQuery& query)
{
    Dictionary* dictionary = host_.dictionary ? host_.dictionary() : nullptr;
    if (!dictionary)
        return;
    // One count for each search: asking for more lines keeps the generation, so a second call
    // returns here.
    const quint64 generation = searchGeneration_;
    if (countingGeneration_ == generation)
        return;
    countingGeneration_ = generation;
    // Carries the result from the thread to the finished handler; -1 stands for no count.
    auto count = std::make_shared<std::atomic<qint64>>(-1);
    // A connection of its own: the pane's goes on answering while this one counts.
    QThread* counter = QThread::create([folder = DictionaryFolder(*dictionary), query, count] {
        try {
            FullTextIndex index(folder);
            *count = index.Count(query);
        } catch (...) {
            // The page keeps saying "more than"; the search itself will tell of a damaged index.
            *count = -1;
        }
    });
    counter->setObjectName(QStringLiteral("FullTextCount"));
    counters_.push_back(counter);
    // With the pane as context, the handler runs on the pane's thread. The signal comes shortly
    // before the thread has really ended, hence the wait before deleting. The thread is taken off
    // the list even when its count is stale, or the destructor would delete it twice.
    connect(counter, &QThread::finished, this, [this, counter, count, generation] {
        Guarded([&] {
            counter->wait();
            counters_.erase(std::remove(counters_.begin(), counters_.end(), counter), counters_.end());
            delete counter;
            if (generation == searchGeneration_ && !counted_ && *count >= 0)
                ShowCount(*count);
        });
    });
    counter->start(QThread::LowPriority);
}

// Puts the exact count into the page on show by script, so the page is not loaded again and the
// reader keeps the place.
void FullTextPane::ShowCount(qint64 total)
{
    counted_ = true;
    total_ = qMax(total, qint64(lines_.size()));
    if (!PageOnShow())
        return;
    const qint64 shown = qint64(lines_.size());
    // What the page would say composed with the count; the texts hold no quote.
    QString script = QStringLiteral("(function () { var f = document.getElementById('%1'); if (f) f.textContent = '%2';"
                                    " var s = document.getElementById('%3'); if (s) {")
                         .arg(QLatin1String(kFoundId), FoundText(total_), QLatin1String(kShownId));
    // With 120 matches and 50 lines the text is renewed; with 50 and 50 nothing is left to fetch,
    // so the element around it is removed.
    script += total_ > shown ? QStringLiteral(" s.textContent = '%1';").arg(ShownText(shown, total_))
                             : QStringLiteral(" s.parentNode.remove();");
    script += QStringLiteral(" } })();");
    host_.view->RunInPage(script);
}

void FullTextPane::StartIndexing(const QString& pendingQuery)
{
    Dictionary* dictionary = host_.dictionary ? host_.dictionary() : nullptr;
    // Checked again here because the question box runs an event loop, during which a build may
    // have started.
    if (!dictionary || worker_)
        return;
    const QString folder = DictionaryFolder(*dictionary);
    if (!FolderWritable(folder)) {
        ShowMessage(ReadOnlyText(folder));
        return;
    }
    job_ = std::make_shared<Job>();
    job_->folder = folder;
    job_->pendingQuery = pendingQuery;

    // Not modal: the reader goes on using the dictionary while the index is built.
    progress_ = new QProgressDialog(QStringLiteral("Строится указатель для поиска по текстам статей…"),
        QStringLiteral("Отменить"), 0, 1000, host_.window);
    progress_->setObjectName(QStringLiteral("FullTextProgress"));
    progress_->setWindowTitle(ApplicationTitle());
    progress_->setWindowModality(Qt::NonModal);
    // Reaching the maximum must neither close nor reset the dialog; IndexingFinished removes it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setMinimumDuration(0);
    progress_->setValue(0);
    const std::shared_ptr<Job> job = job_;
    connect(progress_, &QProgressDialog::canceled, this, [job] { job->cancel = true; });
    // The worker only stores numbers, and this timer copies them to the dialog on the dialog's own
    // thread. For 500 of 2000 done the bar stands at 250 of 1000. A total of zero means nothing
    // was reported yet and would divide by zero. As a child of the dialog, the timer goes with it.
    auto* ticker = new QTimer(progress_);
    ticker->setInterval(100);
    connect(ticker, &QTimer::timeout, progress_, [job, dialog = progress_.data()] {
        const qint64 total = job->total;
        if (total > 0)
            dialog->setValue(int(job->done * 1000 / total));
    });
    ticker->start();
    progress_->show();

    worker_ = QThread::create([job] {
        // No exception may leave the thread function, as that would end the program; each becomes
        // an outcome or an error text.
        try {
            WriteFullTextIndex(job->folder, [job](qint64 done, qint64 total) {
                job->done = done;
                job->total = total;
                return !job->cancel;
            });
            job->outcome = Job::Outcome::Built;
        } catch (const FullTextCancelled&) {
            job->outcome = Job::Outcome::Cancelled;
        } catch (const brev::Exception& e) {
            job->error = e.Message();
        } catch (const std::exception& e) {
            job->error = QString::fromUtf8(e.what());
        } catch (...) {
            job->error = QStringLiteral("Unknown error");
        }
    });
    worker_->setObjectName(QStringLiteral("FullTextIndexing"));
    connect(worker_, &QThread::finished, this, [this] { Guarded([this] { IndexingFinished(); }); });
    worker_->start(QThread::LowPriority);
}

void FullTextPane::IndexingFinished()
{
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    // The worker and the job leave the fields before anything below runs: the signal's receivers,
    // the message box or the search may start another build, which needs both free.
    const std::shared_ptr<Job> job = std::move(job_);
    if (progress_)
        progress_->deleteLater();
    progress_.clear();
    const bool built = job->outcome == Job::Outcome::Built;
    emit IndexingEnded(built);
    if (job->outcome == Job::Outcome::Failed)
        ShowMessage(FailedText(job->error));
    // This is the newest query asked during the build; an empty one is ignored by Search.
    if (built)
        Search(job->pendingQuery);
}

} // namespace brev::ui
