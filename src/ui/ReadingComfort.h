#pragma once

#include "ComfortSettings.h"
#include "Navigation.h"

#include <QObject>

#include <functional>

class QBoxLayout;
class QWidget;

namespace brev::ui {

class ArticleView;
class FindBar;
class ThemeWatcher;

// What makes long reading easier, laid over the main window without changing what it does:
// zoom (Ctrl+wheel over the article, Ctrl+= / Ctrl++ / Ctrl+- / Ctrl+0), the dark theme, the
// find bar (Ctrl+F, F3), back and forward through the articles and full-text results pages shown
// (Alt+Left / Alt+Right and the mouse's back and forward buttons) and a small preferences dialog
// (Ctrl+,).
class ReadingComfort : public QObject {
    Q_OBJECT
public:
    struct Host {
        QWidget* window = nullptr;
        ArticleView* view = nullptr;
        // The article's column, which gets the find bar under the article.
        QBoxLayout* articleColumn = nullptr;
        // Shows the dictionary entry as a click in the list would, selecting it there.
        std::function<void(qint32 entry)> showEntry;
        // Shows the first page of the full-text results for the query, as the full-text button
        // would, leaving the search box and the list as they are.
        std::function<void(const QString& query)> showResults;
    };

    ReadingComfort(Host host, QObject* parent = nullptr);

    // An article was shown: `fromSearch` when the search box's text found it.
    void ArticleShown(qint32 entry, bool fromSearch);
    // A full-text search's results page was shown (not more results on it): a step of its own.
    void ResultsShown(const QString& query);
    // Start-up has ended; the article it left showing is where going back ends.
    void StartUpDone();
    // A word was looked up from the article: its find starts a new entry, whatever came before.
    void WordLookedUp() { lookedUp_ = true; }

    void Back();
    void Forward();
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    void SetZoom(double factor);
    double Zoom() const { return settings_.zoom; }
    void SetThemeChoice(ThemeChoice choice);
    ThemeChoice Choice() const { return settings_.theme; }
    bool Dark() const;
    void ShowPreferences();

    const Navigation& History() const { return navigation_; }
    FindBar* Finder() const { return findBar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Walk(const std::optional<Navigation::Step>& step);
    void ApplyTheme(bool dark);
    void AddShortcut(const QKeySequence& keys, void (ReadingComfort::*slot)());
    void Save();

    Host host_;
    ComfortSettings settings_;
    Navigation navigation_;
    ThemeWatcher* theme_ = nullptr;
    FindBar* findBar_ = nullptr;
    bool started_ = false;
    bool walking_ = false;
    bool lookedUp_ = false;
    std::optional<qint32> startEntry_;
    // Wheel turns of less than a notch (touchpads), summed up to a notch.
    int wheelRest_ = 0;
};

} // namespace brev::ui
