#include "ui/FormAbout.h"
#include "ui/ErrorReporter.h"
#include "ui/UrlOpener.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace brev::ui {
namespace {

// A main window with a button of its own, the opener and the message boxes taken by the test,
// and a way to run checks while ShowAboutBox holds its modal loop.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return openerSucceeds;
        });
        SetMessageSink([this](const MessageBoxRequest& r) { messages.push_back(r.text); });
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setGeometry(120, 150, 500, 400);
        mainButton = new QPushButton(QStringLiteral("?"), mainWindow.get());
        mainButton->setGeometry(10, 10, 40, 30);
        QObject::connect(mainButton, &QPushButton::clicked, [this] { ++mainButtonClicks; });
        mainWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
    }

    void TearDown() override
    {
        mainWindow.reset();
        SetUrlOpener({});
        SetMessageSink({});
    }

    // Opens the box as the "?" button does and runs `checks` on it once it is on the screen;
    // closes it afterwards unless the checks did. Returns the box (null once destroyed).
    QPointer<TAbout1> RunAboutBox(const std::function<void(TAbout1&)>& checks)
    {
        QPointer<TAbout1> seen;
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<TAbout1*>(QApplication::activeModalWidget());
            seen = box;
            if (!box)
                return;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
            checks(*box);
            ran = true;
            if (seen && seen->isVisible())
                seen->close();
        });
        // Whatever goes wrong, the modal loop must not hang the test run.
        QTimer::singleShot(20000, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
        });
        ShowAboutBox(mainWindow.get());
        EXPECT_TRUE(ran) << "no About box came up";
        return seen;
    }

    std::unique_ptr<QWidget> mainWindow;
    QPushButton* mainButton = nullptr;
    int mainButtonClicks = 0;
    std::vector<QUrl> opened;
    std::vector<QString> messages;
    bool openerSucceeds = true;
};

TEST(WebsiteSetting, IsAnAddressWithADomain)
{
    const QUrl url = WebsiteUrl();
    EXPECT_TRUE(url.isValid());
    EXPECT_TRUE(url.scheme() == u"https" || url.scheme() == u"http") << url.toString().toStdString();
    EXPECT_FALSE(WebsiteDomain().isEmpty());
    EXPECT_EQ(WebsiteDomain(), url.host());
}

TEST_F(AboutBoxTest, OpensInItsDesignedState)
{
    RunAboutBox([&](TAbout1& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе"));
        EXPECT_EQ(box.Label1->text(), QStringLiteral("Толковый словарь Ведарова 1.00 "));
        EXPECT_EQ(box.Label3->text(), QStringLiteral("Бесплатная версия"));
        EXPECT_FALSE(box.Label2->text().trimmed().isEmpty());
        EXPECT_EQ(box.Label4->text(), QStringLiteral("Другие словари на сайте программы ") + WebsiteDomain() + u':');
        EXPECT_EQ(box.Button1->text(), QStringLiteral("Перейти на сайт"));
        EXPECT_EQ(QApplication::focusWidget(), box.Button1);
        EXPECT_FALSE(box.Button1->isDefault());

        // Fixed size, scaled from its 96-dpi design; only the close button in the title bar.
        const double scale = box.logicalDpiX() / 96.0;
        EXPECT_EQ(box.size(), QSize(qRound(280 * scale), qRound(130 * scale)));
        EXPECT_EQ(box.minimumSize(), box.maximumSize());
        const Qt::WindowFlags flags = box.windowFlags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);

        // Arial 9 pt (or its metric twin), and every control lies inside the dialog.
        for (QWidget* control :
            std::initializer_list<QWidget*> { box.Label1, box.Label2, box.Label3, box.Label4, box.Button1 }) {
            const QFontInfo font(control->font());
            EXPECT_TRUE(font.family() == u"Arial" || font.family() == u"Liberation Sans")
                << font.family().toStdString();
            EXPECT_EQ(control->font().pointSize(), 9);
            EXPECT_TRUE(box.rect().contains(control->geometry()))
                << control->objectName().toStdString() << " runs past the dialog";
        }
        EXPECT_EQ(box.Button1->geometry(),
            QRect(qRound(81 * scale), qRound(85 * scale), qRound(118 * scale), qRound(22 * scale)));
        EXPECT_EQ(box.Label2->pos(), QPoint(qRound(189 * scale), qRound(27 * scale)));
        EXPECT_EQ(box.Label4->pos(), QPoint(qRound(8 * scale), qRound(55 * scale)));
    });
}

TEST_F(AboutBoxTest, IsModalAndCentredOverTheMainWindow)
{
    RunAboutBox([&](TAbout1& box) {
        EXPECT_TRUE(box.isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), &box);
        const QPoint offset = box.frameGeometry().center() - mainWindow->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ',' << offset.y();

        // The main window takes no input while the box is up.
        QTest::mouseClick(mainWindow->windowHandle(), Qt::LeftButton, {}, QPoint(30, 25));
        QTest::qWait(20);
        EXPECT_EQ(mainButtonClicks, 0);
    });
    QTest::mouseClick(mainWindow->windowHandle(), Qt::LeftButton, {}, QPoint(30, 25));
    EXPECT_EQ(mainButtonClicks, 1);
}

// Without a window manager's frame on the main window (as on a bare X server) the box is still
// centred: nothing assumes a frame of some fixed size.
TEST_F(AboutBoxTest, IsCentredOverAMainWindowWithoutAFrame)
{
    mainWindow->hide();
    mainWindow->setWindowFlag(Qt::FramelessWindowHint);
    mainWindow->setGeometry(200, 100, 640, 480);
    mainWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
    RunAboutBox([&](TAbout1& box) {
        const QPoint offset = box.frameGeometry().center() - mainWindow->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2)
            << offset.x() << ',' << offset.y() << " frame " << box.frameGeometry().width() - box.width();
    });
}

TEST_F(AboutBoxTest, KeysOnTheFocusedButtonOpenTheSiteOnceAndLeaveTheBoxOpen)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    };
    const Case cases[] = {
        { Qt::Key_Return, Qt::NoModifier, "Return" },
        { Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter" },
        { Qt::Key_Space, Qt::NoModifier, "Space" },
    };
    for (const Case& c : cases) {
        opened.clear();
        RunAboutBox([&](TAbout1& box) {
            QTest::keyClick(box.windowHandle(), c.key, c.modifiers);
            QTest::qWait(20);
            ASSERT_EQ(opened.size(), 1u) << c.name;
            EXPECT_EQ(opened.front(), WebsiteUrl());
            EXPECT_TRUE(box.isVisible()) << c.name;
            EXPECT_EQ(QApplication::activeModalWidget(), &box);
            // Again: the button is still the one with the focus.
            QTest::keyClick(box.windowHandle(), c.key, c.modifiers);
            QTest::qWait(20);
            EXPECT_EQ(opened.size(), 2u) << c.name;
        });
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(AboutBoxTest, ClickOpensTheSiteAndAFailureIsSilent)
{
    openerSucceeds = false;
    RunAboutBox([&](TAbout1& box) {
        QTest::mouseClick(box.Button1, Qt::LeftButton);
        QTest::qWait(20);
        EXPECT_EQ(opened.size(), 1u);
        EXPECT_TRUE(box.isVisible());
    });
    EXPECT_TRUE(messages.empty());
}

TEST_F(AboutBoxTest, EscDoesNotCloseButTheCloseButtonDoesAndDestroysIt)
{
    QPointer<TAbout1> first = RunAboutBox([&](TAbout1& box) {
        QTest::keyClick(box.windowHandle(), Qt::Key_Escape);
        QTest::qWait(50);
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &box);
        EXPECT_TRUE(opened.empty());
        box.close(); // what the title bar's close button and Alt+F4 do
    });
    EXPECT_TRUE(first.isNull()) << "the box outlived its closing";
    EXPECT_TRUE(mainWindow->findChildren<TAbout1*>().isEmpty());

    // A second showing is a fresh box in its designed state.
    const QPointer<TAbout1> second = RunAboutBox([&](TAbout1& box) {
        EXPECT_EQ(mainWindow->findChildren<TAbout1*>().size(), 1);
        EXPECT_EQ(QApplication::focusWidget(), box.Button1);
    });
    EXPECT_TRUE(second.isNull());
}

TEST_F(AboutBoxTest, ClosedWithoutAModalLoopItStillDestroysItself)
{
    QPointer<TAbout1> box = new TAbout1(mainWindow.get());
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.data()));
    box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}

} // namespace
} // namespace brev::ui
