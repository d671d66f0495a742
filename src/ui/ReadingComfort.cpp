/*
 * Joins the reading aids to the host's window and article view. Shortcuts and an application-wide
 * event filter turn keys, mouse buttons and Ctrl+wheel into zoom, find and history calls. The host
 * reports what it shows through ArticleShown and ResultsShown, which fill navigation_ once
 * StartUpDone has run; Back and Forward take a step from it and have the host show it, with
 * walking_ muting the reports that causes. Zoom and theme changes go into settings_, reach the
 * view and are saved at once.
 */
#include "ReadingComfort.h"

#include "ArticleView.h"
#include "DarkStyle.h"
#include "ErrorReporter.h"
#include "FindBar.h"
#include "ThemeWatcher.h"
#include "ZoomSteps.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace brev::ui {

ReadingComfort::ReadingComfort(Host host, QObject* parent)
    : QObject(parent)
    , host_(std::move(host))
    , settings_(ComfortSettings::Load())
{
    setObjectName(QStringLiteral("ReadingComfort"));
    findBar_ = new FindBar([view = host_.view](const QString& text, bool backward,
                               std::function<void(int, int)> done) { view->FindText(text, backward, std::move(done)); },
        host_.window);
    host_.articleColumn->addWidget(findBar_);
    // The new page keeps the find bar's text and highlight, found afresh.
    connect(host_.view, &ArticleView::PageShown, findBar_, &FindBar::PageChanged);

    theme_ = new ThemeWatcher(this);
    theme_->SetChoice(settings_.theme);
    connect(theme_, &ThemeWatcher::DarkChanged, this, &ReadingComfort::ApplyTheme);
    // The signal reports later changes only, so the starting state is applied by hand.
    ApplyTheme(theme_->Dark());
    // Set directly, because SetZoom skips a factor equal to the stored one and could leave the
    // view at its own zoom.
    host_.view->SetZoomFactor(settings_.zoom);

    AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), &ReadingComfort::ZoomIn);
    AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), &ReadingComfort::ZoomIn);
    AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), &ReadingComfort::ZoomOut);
    AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), &ReadingComfort::ZoomReset);
    AddShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), &ReadingComfort::Back);
    AddShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), &ReadingComfort::Forward);
    AddShortcut(QKeySequence(Qt::Key_Back), &ReadingComfort::Back);
    AddShortcut(QKeySequence(Qt::Key_Forward), &ReadingComfort::Forward);
    AddShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), &ReadingComfort::ShowPreferences);
    // Like AddShortcut, but with the find bar as the connection's context, so the connection ends
    // with it.
    auto findKey = [this](const QKeySequence& keys, void (FindBar::*slot)()) {
        auto* shortcut = new QShortcut(keys, host_.window);
        connect(shortcut, &QShortcut::activated, findBar_, [this, slot] { Guarded([&] { (findBar_->*slot)(); }); });
    };
    findKey(QKeySequence(Qt::CTRL | Qt::Key_F), &FindBar::Open);
    findKey(QKeySequence(Qt::Key_F3), &FindBar::FindNext);
    findKey(QKeySequence(Qt::SHIFT | Qt::Key_F3), &FindBar::FindPrevious);

    // The mouse's back and forward buttons anywhere in the window, and Ctrl+wheel over the
    // article, are seen before the widget under the pointer takes them.
    qApp->installEventFilter(this);
}

void ReadingComfort::AddShortcut(const QKeySequence& keys, void (ReadingComfort::*slot)())
{
    // The window owns the shortcut while this object is the connection's context: if this object
    // goes first, the key does nothing.
    auto* shortcut = new QShortcut(keys, host_.window);
    connect(shortcut, &QShortcut::activated, this, [this, slot] { Guarded([&] { (this->*slot)(); }); });
}

bool ReadingComfort::eventFilter(QObject* watched, QEvent* event)
{
    // The application filter also sees events of objects that are not widgets, for which the cast
    // below would be invalid.
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A dialog is a window of its own, so its back and forward buttons are left alone.
        if (widget->window() != host_.window)
            break;
        if (mouse->button() == Qt::BackButton) {
            Guarded([this] { Back(); });
            // Swallowed even when there is no step to go back to.
            return true;
        }
        if (mouse->button() == Qt::ForwardButton) {
            Guarded([this] { Forward(); });
            return true;
        }
        break;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            break;
        // The wheel event may be addressed to a child widget inside the view, so descendants count
        // as well.
        if (widget != host_.view && !host_.view->isAncestorOf(widget))
            break;
        // With 120 units to a notch, turns of 50, 50 and 50 make 150: one ZoomIn, and 30 is kept.
        // A following -150 brings the sum to -120: one ZoomOut, and nothing is left.
        wheelRest_ += wheel->angleDelta().y();
        while (wheelRest_ >= QWheelEvent::DefaultDeltasPerStep) {
            wheelRest_ -= QWheelEvent::DefaultDeltasPerStep;
            ZoomIn();
        }
        while (wheelRest_ <= -QWheelEvent::DefaultDeltasPerStep) {
            wheelRest_ += QWheelEvent::DefaultDeltasPerStep;
            ZoomOut();
        }
        // Part of a notch is swallowed too, so the view never scrolls while Ctrl is held.
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ReadingComfort::ArticleShown(qint32 entry, bool fromSearch)
{
    if (!started_) {
        // Each report during start-up overwrites the one before, so only the last article becomes
        // a step.
        startEntry_ = entry;
        return;
    }
    if (walking_)
        return;
    // A looked-up word is found by the search too, yet it is a step of its own, as a pick is.
    const bool typing = fromSearch && !lookedUp_;
    // One lookup covers one recorded article; the next typed find counts as typing again.
    lookedUp_ = false;
    if (!typing)
        navigation_.EndTypingRun();
    // After a start at entry 3, typed finds 5 and 7, a looked-up 9 and a typed 12 leave 3, 7, 9,
    // 12: 7 replaces 5, the lookup ends the run, and 12 begins another.
    navigation_.Visit(entry, typing ? Navigation::Source::Typing : Navigation::Source::Pick);
}

void ReadingComfort::ResultsShown(const QString& query)
{
    // Unlike an article, a results page shown during start-up is not remembered for later.
    if (!started_ || walking_)
        return;
    navigation_.VisitResults(query);
}

// To be called once: startEntry_ is not cleared, so another call could add the start article
// again.
void ReadingComfort::StartUpDone()
{
    started_ = true;
    if (startEntry_)
        navigation_.Visit(*startEntry_, Navigation::Source::Pick);
}

void ReadingComfort::Back()
{
    Walk(navigation_.Back());
}

void ReadingComfort::Forward()
{
    Walk(navigation_.Forward());
}

// The step is a copy that navigation_ has already made current, so showing it must not record
// anything.
void ReadingComfort::Walk(const std::optional<Navigation::Step>& step)
{
    if (!step)
        return;
    // A report of some other entry during the walk would otherwise drop the steps ahead. This
    // covers only reports made before the host's callback returns.
    walking_ = true;
    // Clears the flag even if the callback throws; left set, it would stop all further recording.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { walking_ };
    // A results page that cannot be shown now (its index gone or damaged) says so as the search
    // would, and stays the current step.
    if (step->IsResults())
        host_.showResults(step->query);
    else
        host_.showEntry(step->entry);
}

void ReadingComfort::ZoomIn()
{
    SetZoom(ZoomSteps::Next(settings_.zoom));
}

void ReadingComfort::ZoomOut()
{
    SetZoom(ZoomSteps::Previous(settings_.zoom));
}

void ReadingComfort::ZoomReset()
{
    SetZoom(ComfortSettings::DefaultZoom);
}

void ReadingComfort::SetZoom(double factor)
{
    // Snapped before the comparison, so a factor that lands on the current step touches neither
    // the view nor the settings file.
    factor = ZoomSteps::Nearest(factor);
    if (factor == settings_.zoom)
        return;
    settings_.zoom = factor;
    host_.view->SetZoomFactor(factor);
    Save();
}

void ReadingComfort::SetThemeChoice(ThemeChoice choice)
{
    if (choice == settings_.theme)
        return;
    settings_.theme = choice;
    // The article is not restyled here: that happens in ApplyTheme, when the watcher emits
    // DarkChanged.
    theme_->SetChoice(choice);
    Save();
}

bool ReadingComfort::Dark() const
{
    return theme_->Dark();
}

void ReadingComfort::ApplyTheme(bool dark)
{
    // Light has no sheet of its own; an empty one takes the place of the dark one.
    if (dark)
        host_.view->SetUserStyleSheet(DarkStyle::StyleSheet(), DarkStyle::Background());
    else
        host_.view->SetUserStyleSheet(QString());
}

void ReadingComfort::Save()
{
    // A settings file that cannot be written costs the choice on the next start, nothing more.
    settings_.Save();
}

void ReadingComfort::ShowPreferences()
{
    // The dialog lives on the stack and owns its widgets and the button group, so the connections
    // made below end when it is destroyed.
    QDialog dialog(host_.window);
    dialog.setObjectName(QStringLiteral("Preferences"));
    dialog.setWindowTitle(QStringLiteral("Настройки"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QGroupBox(QStringLiteral("Оформление статьи"), &dialog);
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(&dialog);
    const std::pair<ThemeChoice, QString> choices[] = {
        { ThemeChoice::System, QStringLiteral("Как в системе") },
        { ThemeChoice::Light, QStringLiteral("Светлое") },
        { ThemeChoice::Dark, QStringLiteral("Тёмное") },
    };
    for (const auto& [choice, caption] : choices) {
        auto* radio = new QRadioButton(caption, box);
        radio->setObjectName(QStringLiteral("Theme_") + ThemeChoiceName(choice));
        radio->setChecked(choice == settings_.theme);
        // The enum value serves as the button's id, which the click handler casts back to a
        // ThemeChoice.
        group->addButton(radio, int(choice));
        boxLayout->addWidget(radio);
    }
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Qt's own translations are not loaded: the window's one button speaks the window's language.
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    layout->addWidget(buttons);
    // Close has the reject role, so it arrives as rejected; there is nothing to undo, as each
    // choice is already stored.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The choice takes effect at once, so the article shows what it does.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { SetThemeChoice(ThemeChoice(id)); });
    dialog.exec();
}

} // namespace brev::ui
