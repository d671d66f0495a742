#include "FormAbout.h"

#include "ErrorReporter.h"
#include "ProgramIcon.h"
#include "UrlOpener.h"
#include "brev/Version.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

#ifndef BREV_WEBSITE_URL
#error "BREV_WEBSITE_URL must be set by the build"
#endif

namespace brev::ui {

QUrl WebsiteUrl()
{
    return QUrl(QStringLiteral(BREV_WEBSITE_URL));
}

QString WebsiteDomain()
{
    return WebsiteUrl().host();
}

namespace {

// The dialog is designed in pixels at 96 dpi; a screen with another logical resolution scales it.
int Scaled(const QWidget& w, int designPixels)
{
    return qRound(designPixels * w.logicalDpiX() / 96.0);
}

QLabel* MakeLabel(QDialog& dialog, const char* name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, &dialog);
    label->setObjectName(QLatin1String(name));
    label->move(Scaled(dialog, left), Scaled(dialog, top));
    label->adjustSize(); // labels size themselves to their text
    return label;
}

} // namespace

TAbout1::TAbout1(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("About1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("О программе"));
    setWindowIcon(ProgramIcon());
    // Arial where it is installed; Liberation Sans has the same metrics.
    QFont font;
    font.setFamilies({ QStringLiteral("Arial"), QStringLiteral("Liberation Sans") });
    font.setPointSize(9);
    setFont(font);
    setFixedSize(Scaled(*this, 280), Scaled(*this, 130));

    Label1 = MakeLabel(
        *this, "Label1", QStringLiteral("Толковый словарь Ведарова %1 ").arg(QLatin1String(brev::Version)), 8, 8);
    Label2 = MakeLabel(*this, "Label2", QStringLiteral("© brev, 2026"), 189, 27);
    Button1 = new QPushButton(QStringLiteral("Перейти на сайт"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(Scaled(*this, 81), Scaled(*this, 85), Scaled(*this, 118), Scaled(*this, 22));
    // Neither default nor auto-default: Enter acts on the button only while it has the focus
    // (keyPressEvent), and the dialog never gains a default button.
    Button1->setAutoDefault(false);
    Button1->setDefault(false);
    Label4 = MakeLabel(
        *this, "Label4", QStringLiteral("Другие словари на сайте программы ") + WebsiteDomain() + u':', 8, 55);
    Label3 = MakeLabel(*this, "Label3", QStringLiteral("Бесплатная версия"), 8, 27);

    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([this] { Button1Click(); }); });
    Button1->setFocus();
}

void TAbout1::Button1Click()
{
    OpenUrl(WebsiteUrl());
}

void TAbout1::keyPressEvent(QKeyEvent* event)
{
    // Without a cancel button Esc does nothing; the title bar's close button (or Alt+F4) closes.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    // A focused button answers Enter as it answers Space, as dialog buttons do on the desktop.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier) {
        if (focusWidget() == Button1 && Button1->isEnabled())
            Button1->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

// Puts the box's frame centred on the main window's frame, inside the screen's free area. Where
// the platform does not know the box's frame before a window manager has framed it, the main
// window's frame is the estimate (none without a window manager, where Qt's fixed guess of a
// 10 x 40 frame would leave the box off centre).
void CentreOver(QWidget& box, const QWidget& owner)
{
    box.winId(); // the platform window, whose frame the platform may already know
    QMargins frame = box.windowHandle() ? box.windowHandle()->frameMargins() : QMargins();
    if (frame.isNull() && owner.windowHandle())
        frame = owner.windowHandle()->frameMargins();
    QRect placed(QPoint(), box.size().grownBy(frame));
    placed.moveCenter(owner.frameGeometry().center());
    if (const QScreen* screen = owner.screen()) {
        const QRect free = screen->availableGeometry();
        placed.moveLeft(std::max(free.left(), std::min(placed.left(), free.right() + 1 - placed.width())));
        placed.moveTop(std::max(free.top(), std::min(placed.top(), free.bottom() + 1 - placed.height())));
    }
    // Placed by its client area: the box's window exists already, and a move() of a window whose
    // frame is not known yet would put the client where the frame should go (under a window
    // manager, a title bar too high).
    box.setGeometry(QRect(placed.topLeft() + QPoint(frame.left(), frame.top()), box.size()));
}

} // namespace

void ShowAboutBox(QWidget* mainWindow)
{
    auto* about = new TAbout1(mainWindow);
    if (mainWindow)
        CentreOver(*about, *mainWindow->window());
    about->exec(); // the result is not looked at; the dialog deletes itself on close
}

} // namespace brev::ui
