#pragma once

#include "fulltext/ResultsPage.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QProgressDialog;
class QThread;
class QToolButton;
class QUrl;
class QWidget;

namespace brev {
class Dictionary;
class FullTextSearch;
struct FullTextQuery;
} // namespace brev

namespace brev::ui {

class ArticleView;
class SearchBox;

// Search in the articles' text, laid over the main window: a button beside «?» and Ctrl+Shift+F
// search for the search box's text, a brev-search link (the more link of the results, the page
// of a miss) for its own; the results are a page of the article pane. A dictionary without a
// usable index is offered one, built on a worker thread behind a progress dialog that can cancel
// it, while the window goes on working.
class FullTextPane : public QObject {
    Q_OBJECT
public:
    struct Host {
        QWidget* window = nullptr;
        ArticleView* view = nullptr;
        // The open dictionary; null until start-up has opened it.
        std::function<Dictionary*()> dictionary;
        // The search box, whose text the button and the shortcut search for.
        SearchBox* searchBox = nullptr;
    };

    FullTextPane(Host host, QObject* parent = nullptr);
    ~FullTextPane() override;

    // The button, for the window to place; named SpeedButtonFullText.
    QToolButton* Button() const { return button_; }

    // Shows the first results for the text (nothing for a blank one); asks to build the index
    // first when the dictionary has none that can be read.
    void Search(const QString& text);
    // The search a brev-search link asks for.
    void FollowLink(const QUrl& url);
    // The results page is the one on show (or on its way there).
    bool PageOnShow() const;
    bool Indexing() const { return worker_ != nullptr; }

    // What the reader is told.
    static QString OfferText();
    static QString UnreadableText();
    static QString ReadOnlyText(const QString& folder);
    static QString FailedText(const QString& detail);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Indexing ended: built, cancelled or failed.
    void IndexingEnded(bool built);
    // A search's first results were put on show; more of them added to the page are not.
    void ResultsShown(const QString& query);

private:
    void ShowResults(const QString& query, qint64 from);
    bool OpenIndex(const QString& pendingQuery);
    void OfferIndex(const QString& question, const QString& pendingQuery);
    void StartIndexing(const QString& pendingQuery);
    void IndexingFinished();
    void StartCount(const FullTextQuery& query);
    void ShowCount(qint64 total);
    void SearchBoxText(bool fromShortcut);

    Host host_;
    QToolButton* button_ = nullptr;
    std::unique_ptr<FullTextSearch> search_;

    // The results on show: the query, how many there are, the lines shown so far.
    QString query_;
    qint64 total_ = 0;
    // total_ is the count, not yet a lower bound while a worker counts.
    bool counted_ = true;
    quint64 searchGeneration_ = 0;
    // The search whose results are being counted, or were.
    quint64 countingGeneration_ = 0;
    // The workers counting the results of a search; finished ones go at once.
    std::vector<QThread*> counters_;
    std::vector<ResultLine> lines_;
    quint64 pageRequest_ = 0;
    // Shift empties the search box, and Ctrl+Shift+F holds Shift: the text the last Shift took
    // away, until a key other than a modifier comes.
    QString beforeShift_;

    // The index being built: the query to run when it is done, the worker, its progress dialog.
    struct Job;
    std::shared_ptr<Job> job_;
    QThread* worker_ = nullptr;
    QPointer<QProgressDialog> progress_;
};

} // namespace brev::ui
