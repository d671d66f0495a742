#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace brev::ui {

// Find in the article: a bar under the article, not a dialog. Matches are highlighted as the
// text is typed; Enter and F3 go to the next match, Shift+Enter and Shift+F3 to the previous
// one; the count reads "3 из 17"; Esc closes the bar and clears the highlight.
class FindBar : public QWidget {
    Q_OBJECT
public:
    // Finds the text in the page (backwards when asked) and reports the current match, counted
    // from 1, and the number of matches; an empty text clears the highlight.
    using FindFunction
        = std::function<void(const QString& text, bool backward, std::function<void(int active, int count)> done)>;

    explicit FindBar(FindFunction find, QWidget* parent = nullptr);

    // Shows the bar with its text selected, ready to be typed over.
    void Open();
    void Close();
    void FindNext();
    void FindPrevious();
    // The page changed under the bar: the same text is found afresh in the new page.
    void PageChanged();

    QString CountText() const;
    QLineEdit* Edit() const { return edit_; }

    // "3 из 17"; no text, no count.
    static QString FormatCount(int active, int count);

signals:
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Find(bool backward);

    FindFunction find_;
    QLineEdit* edit_ = nullptr;
    QLabel* count_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* close_ = nullptr;
    // Only the answer to the newest request counts.
    quint64 generation_ = 0;
};

} // namespace brev::ui
