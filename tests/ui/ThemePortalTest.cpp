// The article follows the desktop's colour scheme as the desktop portal tells it, also when it
// changes while the viewer runs. Each run has a session bus of its own (dbus-run-session) with a
// mock portal on it.
#include "ui/MainForm.h"

#include "support/TempDictionary.h"
#include "ui/ArticleView.h"
#include "ui/ComfortSettings.h"
#include "ui/ErrorReporter.h"
#include "ui/ReadingComfort.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include "FindControl.h"
#include "GuiWait.h"

#include <gtest/gtest.h>

#include <memory>

namespace brev::ui {
namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

class ThemePortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        savedDir_ = QDir::currentPath();
        ASSERT_TRUE(config_.isValid());
        // Set before Start makes the form, so that settings looked up through XDG_CONFIG_HOME come
        // from this test's own empty directory and not from the user's.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        SetMessageSink([this](const MessageBoxRequest& request) { messages.append(request.text); });
        dict = std::make_unique<test::TempDictionary>(std::vector<test::Entry> {
            { QStringLiteral("ДОМ"), QStringLiteral("ДОМ — здание.") },
            { QStringLiteral("КОТ"), QStringLiteral("КОТ — зверь.") },
        });
    }

    void TearDown() override
    {
        // The form goes first, while the portal, the message sink and the working directory it was
        // started with are still in place.
        form.reset();
        // A test that started no portal skips this. Otherwise the mock gets up to 5 seconds to
        // exit, so that its bus name does not linger into a later test on the same bus.
        if (portal_.state() != QProcess::NotRunning) {
            portal_.terminate();
            portal_.waitForFinished(5000);
        }
        QDir::setCurrent(savedDir_);
        SetMessageSink({});
    }

    // The mock portal, with its parameters in JSON.
    void StartPortal(const QString& parameters)
    {
        portal_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        portal_.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                QStringLiteral(BREV_PORTAL_TEMPLATE), QStringLiteral("--parameters"), parameters });
        ASSERT_TRUE(portal_.waitForStarted(10000));
        // A started process does not own its bus name yet, so this waits for the name itself.
        // Otherwise the form could start before there is a portal to ask.
        ASSERT_TRUE(uitest::WaitUntil(
            [] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value(); }, 20000))
            << "the mock portal did not come up";
        // Another owner of the name would also have ended the wait above, so the mock itself must
        // still be running.
        ASSERT_EQ(portal_.state(), QProcess::Running);
    }

    // Changes the setting through the mock's control interface and blocks until it replies. The
    // form learns of the change only when the event loop runs, so callers wait afterwards before
    // they look.
    void SetScheme(uint scheme)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("SetColorScheme"));
        call << scheme;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }

    void Start()
    {
        // The form is constructed without a path; the working directory is what leads it to the
        // test dictionary, so it has to be set first.
        ASSERT_TRUE(QDir::setCurrent(dict->Root()));
        form = std::make_unique<TForm1>();
        comfort = uitest::Control<ReadingComfort>(*form, "ReadingComfort");
        Emb = uitest::Control<ArticleView>(*form, "Emb");
        ASSERT_TRUE(comfort && Emb);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // A window can be exposed although start-up did not finish. The collected messages then
        // say why.
        ASSERT_TRUE(form->FormShown()) << messages.join(u'\n').toStdString();
    }

    bool StylePresent()
    {
        // The double negation turns the element or null into a plain boolean, which can be passed
        // back from the page as a QVariant.
        return uitest::RunJavaScript(
            uitest::PageOf(Emb), QStringLiteral("!!document.getElementById('brev-user-style')"))
            .toBool();
    }

    std::unique_ptr<test::TempDictionary> dict;
    std::unique_ptr<TForm1> form;
    // This pointer and Emb belong to the form and are valid only until TearDown resets it.
    ReadingComfort* comfort = nullptr;
    ArticleView* Emb = nullptr;
    QStringList messages;

private:
    QProcess portal_;
    QString savedDir_;
    QTemporaryDir config_;
};

TEST_F(ThemePortalTest, FollowsTheColourSchemeWhileRunning)
{
    // An ASSERT inside a helper returns only from that helper; this wrapper makes the test stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(StartPortal(QStringLiteral(R"({"color-scheme": 1})")));
    ASSERT_NO_FATAL_FAILURE(Start());
    // Read at start, without start-up waiting for it.
    EXPECT_TRUE(uitest::WaitUntil([&] { return comfort->Dark(); }));
    // The page is changed separately from the Dark() flag, so the style is awaited on its own.
    EXPECT_TRUE(uitest::WaitUntil([&] { return StylePresent(); }));

    ASSERT_NO_FATAL_FAILURE(SetScheme(2));
    EXPECT_TRUE(uitest::WaitUntil([&] { return !comfort->Dark(); }));
    EXPECT_TRUE(uitest::WaitUntil([&] { return !StylePresent(); }));

    ASSERT_NO_FATAL_FAILURE(SetScheme(1));
    EXPECT_TRUE(uitest::WaitUntil([&] { return comfort->Dark() && StylePresent(); }));

    // No preference: the palette decides, which is light here.
    ASSERT_NO_FATAL_FAILURE(SetScheme(0));
    EXPECT_TRUE(uitest::WaitUntil([&] { return !comfort->Dark(); }));

    // The user's own choice outranks the desktop's, both ways.
    comfort->SetThemeChoice(ThemeChoice::Dark);
    EXPECT_TRUE(comfort->Dark());
    ASSERT_NO_FATAL_FAILURE(SetScheme(2));
    // The expected outcome is no change, which cannot be waited for. The pause gives the portal's
    // signal time to arrive and do its damage if the user's choice did not hold.
    QTest::qWait(200);
    EXPECT_TRUE(comfort->Dark());
    comfort->SetThemeChoice(ThemeChoice::Light);
    ASSERT_NO_FATAL_FAILURE(SetScheme(1));
    QTest::qWait(200);
    EXPECT_FALSE(comfort->Dark());
    comfort->SetThemeChoice(ThemeChoice::System);
    // The desktop went to scheme 1 while Light was chosen. Going back to System gives dark at
    // once, so the portal's value was still followed while it was outranked.
    EXPECT_TRUE(comfort->Dark());
    EXPECT_TRUE(messages.isEmpty());
}

// An older portal has only Read, which wraps the value once more.
TEST_F(ThemePortalTest, OlderPortalIsReadToo)
{
    ASSERT_NO_FATAL_FAILURE(StartPortal(QStringLiteral(R"({"color-scheme": 1, "old": true})")));
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(uitest::WaitUntil([&] { return comfort->Dark(); }));
}

// StartPortal is not called here, so the read finds nobody to answer. The pause lets that failure
// come in, and it must neither turn the article dark nor show the user a message.
TEST_F(ThemePortalTest, NoPortalLeavesThePaletteToDecide)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    QTest::qWait(300);
    EXPECT_FALSE(comfort->Dark());
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
} // namespace brev::ui
