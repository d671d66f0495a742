// Zoom, the dark theme, find in the article and back and forward, driven through the main
// window's keys and mouse as a reader uses them.
#include "ui/MainForm.h"

#include "support/TempDictionary.h"
#include "ui/ArticleView.h"
#include "ui/ComfortSettings.h"
#include "ui/DarkStyle.h"
#include "ui/ErrorReporter.h"
#include "ui/FindBar.h"
#include "ui/ReadingComfort.h"
#include "ui/SearchBox.h"
#include "ui/WordGrid.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWheelEvent>

#include "FindControl.h"
#include "GuiWait.h"

#include <gtest/gtest.h>

#include <memory>

namespace brev::ui {
namespace {

using test::Entry;
using test::TempDictionary;

// "ёлк" four times: ёлки, ёлка, елка, ЁЛКА (ёлочка is not one); a find with either letter, in
// either case, finds all four.
std::vector<Entry> Entries()
{
    return {
        { QStringLiteral("АЗБУКА"),
            QStringLiteral("АЗБУКА — у ёлки <a href=\"brev-lookup:кот\">кот</a>, "
                           "<span class=\"zag\">ёлка зелёная</span>, елка, ЁЛКА и ёлочка. "
                           "<font color=\"#000080\">синий</font>") },
        { QStringLiteral("ДОМ"), QStringLiteral("ДОМ — здание. Ёлка во дворе.") },
        { QStringLiteral("КОТ"), QStringLiteral("КОТ — зверь.") },
        { QStringLiteral("КОТЁНОК"), QStringLiteral("КОТЁНОК — детёныш кошки.") },
        { QStringLiteral("СТОЛ"), QStringLiteral("СТОЛ — мебель.") },
    };
}

class ReadingComfortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDir_ = QDir::currentPath();
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        ASSERT_TRUE(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        SetMessageSink([this](const MessageBoxRequest& request) { messages.append(request.text); });
        dict = std::make_unique<TempDictionary>(Entries(), false);
    }

    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(savedDir_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
        SetMessageSink({});
    }

    void Start()
    {
        ASSERT_TRUE(QDir::setCurrent(dict->Root()));
        form = std::make_unique<TForm1>();
        ComboBox1 = uitest::Control<SearchBox>(*form, "ComboBox1");
        StringGrid1 = uitest::Control<WordGrid>(*form, "StringGrid1");
        Emb = uitest::Control<ArticleView>(*form, "Emb");
        comfort = uitest::Control<ReadingComfort>(*form, "ReadingComfort");
        bar = uitest::Control<FindBar>(*form, "FindBar");
        ASSERT_TRUE(ComboBox1 && StringGrid1 && Emb && comfort && bar);
        form->resize(772, 496);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(form->FormShown()) << messages.join(u'\n').toStdString();
        ASSERT_EQ(Shown(), QStringLiteral("АЗБУКА"));
    }

    // A key as the window system delivers it, so the window's shortcuts see it.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(form->windowHandle(), key, mods);
        QApplication::processEvents();
    }

    QWidget* Render() const { return uitest::RenderWidgetOf(Emb); }

    void CtrlWheel(int delta, QWidget* target)
    {
        const QPointF at(20, 20);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    QString Shown() { return uitest::ShownHeadword(Emb); }
    QVariant RunJs(const QString& script) { return uitest::RunJavaScript(uitest::PageOf(Emb), script); }
    bool StylePresent() { return RunJs(QStringLiteral("!!document.getElementById('brev-user-style')")).toBool(); }
    QString BodyBackground()
    {
        return RunJs(QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString();
    }

    static void Type(QWidget* into, const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, into, Qt::Key(c.toUpper().unicode()), QString(c), {});
    }

    QString Count() const { return bar->CountText(); }

    std::unique_ptr<TempDictionary> dict;
    std::unique_ptr<TForm1> form;
    SearchBox* ComboBox1 = nullptr;
    WordGrid* StringGrid1 = nullptr;
    ArticleView* Emb = nullptr;
    ReadingComfort* comfort = nullptr;
    FindBar* bar = nullptr;
    QStringList messages;

private:
    QString savedDir_;
    QByteArray savedConfig_;
    QTemporaryDir config_;
};

TEST_F(ReadingComfortTest, ZoomKeysAndCtrlWheelStepAndAreRemembered)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_DOUBLE_EQ(Emb->ZoomFactor(), 1.0);
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        double expected;
    } steps[] = {
        { "Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, 1.1 },
        { "Ctrl++", Qt::Key_Plus, Qt::ControlModifier, 1.25 },
        { "Ctrl+-", Qt::Key_Minus, Qt::ControlModifier, 1.1 },
        { "Ctrl+0", Qt::Key_0, Qt::ControlModifier, 1.0 },
        { "Ctrl+- to below 100 %", Qt::Key_Minus, Qt::ControlModifier, 0.9 },
    };
    for (const auto& s : steps) {
        Key(s.key, s.mods);
        EXPECT_NEAR(Emb->ZoomFactor(), s.expected, 0.001) << s.name;
    }
    // Down to 50 % and no further; up to 300 % and no further.
    for (int i = 0; i < 20; ++i)
        Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(Emb->ZoomFactor(), 0.5, 0.001);
    for (int i = 0; i < 20; ++i)
        CtrlWheel(120, Render());
    EXPECT_NEAR(Emb->ZoomFactor(), 3.0, 0.001);
    CtrlWheel(-120, Render());
    EXPECT_NEAR(Emb->ZoomFactor(), 2.5, 0.001);
    // Half notches add up; Ctrl+wheel over the list does not zoom the article.
    CtrlWheel(-60, Render());
    EXPECT_NEAR(Emb->ZoomFactor(), 2.5, 0.001);
    CtrlWheel(-60, Render());
    EXPECT_NEAR(Emb->ZoomFactor(), 2.0, 0.001);
    CtrlWheel(-120, StringGrid1->viewport());
    EXPECT_NEAR(Emb->ZoomFactor(), 2.0, 0.001);

    // The zoom holds for the next article, and the page is really laid out larger.
    StringGrid1->SetRow(2);
    ASSERT_EQ(Shown(), QStringLiteral("КОТ"));
    EXPECT_NEAR(Emb->ZoomFactor(), 2.0, 0.001);
    EXPECT_NEAR(RunJs(QStringLiteral("window.devicePixelRatio")).toDouble(), 2.0, 0.01);

    // A new window, as after a restart, starts at the zoom the last one had.
    form.reset();
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_NEAR(Emb->ZoomFactor(), 2.0, 0.001);
    EXPECT_NEAR(ComfortSettings::Load().zoom, 2.0, 0.001);
}

TEST_F(ReadingComfortTest, DamagedSettingsFileStartsAtTheDefaults)
{
    QDir().mkpath(QFileInfo(ComfortSettings::FilePath()).absolutePath());
    QFile file(ComfortSettings::FilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("zoom=1e308\ntheme=\xff\xfe\n");
    file.close();
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_DOUBLE_EQ(Emb->ZoomFactor(), 1.0);
    EXPECT_EQ(comfort->Choice(), ThemeChoice::System);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(ReadingComfortTest, DarkStyleIsLaidOverThePageOnlyInDarkMode)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString composed = RunJs(QStringLiteral("document.head.outerHTML")).toString();
    ASSERT_FALSE(comfort->Dark()); // the offscreen platform's palette is light
    EXPECT_FALSE(StylePresent());
    const QString light = BodyBackground();

    comfort->SetThemeChoice(ThemeChoice::Dark);
    EXPECT_TRUE(uitest::WaitUntil([&] { return StylePresent(); }));
    const QColor bg = DarkStyle::Background();
    const QString dark = QStringLiteral("rgb(%1, %2, %3)").arg(bg.red()).arg(bg.green()).arg(bg.blue());
    EXPECT_EQ(BodyBackground(), dark);
    // The composed page is what it was: the style sits beside it, not in its head.
    EXPECT_EQ(RunJs(QStringLiteral("document.head.outerHTML")).toString(), composed);

    // Every later page is dark from its start; the choice outlives the window.
    StringGrid1->SetRow(1);
    ASSERT_EQ(Shown(), QStringLiteral("ДОМ"));
    EXPECT_TRUE(StylePresent());
    EXPECT_EQ(BodyBackground(), dark);
    EXPECT_EQ(ComfortSettings::Load().theme, ThemeChoice::Dark);

    comfort->SetThemeChoice(ThemeChoice::Light);
    EXPECT_TRUE(uitest::WaitUntil([&] { return !StylePresent(); }));
    EXPECT_EQ(BodyBackground(), light);
    StringGrid1->SetRow(0);
    ASSERT_EQ(Shown(), QStringLiteral("АЗБУКА"));
    EXPECT_FALSE(StylePresent());
}

// Ctrl+, opens the preferences; a choice there takes effect at once and is remembered.
TEST_F(ReadingComfortTest, PreferencesDialogSetsTheTheme)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    bool sawDialog = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || sawDialog)
            return;
        sawDialog = true;
        poll.stop();
        auto* dark = dialog->findChild<QRadioButton*>(QStringLiteral("Theme_dark"));
        auto* system = dialog->findChild<QRadioButton*>(QStringLiteral("Theme_system"));
        EXPECT_TRUE(system && system->isChecked());
        if (dark)
            dark->click();
        dialog->reject();
    });
    poll.start();
    Key(Qt::Key_Comma, Qt::ControlModifier);
    poll.stop();
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(comfort->Choice(), ThemeChoice::Dark);
    EXPECT_TRUE(comfort->Dark());
    EXPECT_TRUE(uitest::WaitUntil([&] { return StylePresent(); }));
    EXPECT_EQ(ComfortSettings::Load().theme, ThemeChoice::Dark);
}

// The dark colours the page really gets read well: text, links and the grey example text.
TEST_F(ReadingComfortTest, DarkPageKeepsItsTextReadable)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    comfort->SetThemeChoice(ThemeChoice::Dark);
    ASSERT_TRUE(uitest::WaitUntil([&] { return StylePresent(); }));
    const auto colour = [&](const char* selector, const char* property) {
        const QString css = RunJs(QStringLiteral("getComputedStyle(document.querySelector('%1')).%2")
                                      .arg(QLatin1String(selector), QLatin1String(property)))
                                .toString();
        const QStringList parts = QString(css).remove(QStringLiteral("rgb(")).remove(u')').split(u',');
        return parts.size() == 3
            ? QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt())
            : QColor();
    };
    const QColor background = colour("body", "backgroundColor");
    ASSERT_TRUE(background.isValid());
    for (const char* selector : { "body", "a", ".zag" }) {
        const QColor text = colour(selector, "color");
        ASSERT_TRUE(text.isValid()) << selector;
        EXPECT_GE(DarkStyle::ContrastRatio(text, background), 4.5) << selector << " " << text.name().toStdString();
    }
}

TEST(DarkStyleTest, ContrastRatios)
{
    // The formula against known values: black on white is 21, equal colours are 1.
    EXPECT_NEAR(DarkStyle::ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(DarkStyle::ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(DarkStyle::ContrastRatio(Qt::red, Qt::red), 1.0, 0.001);
    const QColor bg = DarkStyle::Background();
    for (const QColor& c : { DarkStyle::Text(), DarkStyle::Link(), DarkStyle::ExampleText() })
        EXPECT_GE(DarkStyle::ContrastRatio(c, bg), 4.5) << c.name().toStdString();
    // The body text stands out from the example text and the links, as on the light page.
    EXPECT_GT(DarkStyle::ContrastRatio(DarkStyle::Text(), bg), DarkStyle::ContrastRatio(DarkStyle::ExampleText(), bg));
}

TEST_F(ReadingComfortTest, FindBarCountsAndWalksTheMatches)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(bar->isVisible());
    Key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->Edit()->hasFocus());
    // Its clear button is made only now, but it is there.
    EXPECT_TRUE(bar->Edit()->isClearButtonEnabled());
    // Under the article, in the article's pane.
    EXPECT_GE(bar->mapTo(form.get(), QPoint(0, 0)).y(), Emb->mapTo(form.get(), QPoint(0, Emb->height())).y());

    // As it is typed; with and without Ё, in any case.
    Type(bar->Edit(), QStringLiteral("ёлк"));
    EXPECT_TRUE(uitest::WaitUntil([&] { return Count() == QStringLiteral("1 из 4"); })) << Count().toStdString();
    QTest::keyClick(bar->Edit(), Qt::Key_Return);
    EXPECT_TRUE(uitest::WaitUntil([&] { return Count() == QStringLiteral("2 из 4"); })) << Count().toStdString();
    Key(Qt::Key_F3);
    EXPECT_TRUE(uitest::WaitUntil([&] { return Count() == QStringLiteral("3 из 4"); })) << Count().toStdString();
    QTest::keyClick(bar->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(uitest::WaitUntil([&] { return Count() == QStringLiteral("2 из 4"); })) << Count().toStdString();
    Key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_TRUE(uitest::WaitUntil([&] { return Count() == QStringLiteral("1 из 4"); })) << Count().toStdString();
    bar->Edit()->setText(QStringLiteral("ЕЛК"));
    EXPECT_TRUE(uitest::WaitUntil([&] { return Count().endsWith(QStringLiteral(" из 4")); })) << Count().toStdString();
    bar->Edit()->setText(QStringLiteral("щавель"));
    EXPECT_TRUE(uitest::WaitUntil([&] { return Count() == QStringLiteral("0 из 0"); })) << Count().toStdString();

    // The bar follows the page: a new article is searched afresh.
    bar->Edit()->setText(QStringLiteral("елка"));
    EXPECT_TRUE(uitest::WaitUntil([&] { return Count() == QStringLiteral("1 из 3"); })) << Count().toStdString();
    StringGrid1->SetRow(1);
    ASSERT_EQ(Shown(), QStringLiteral("ДОМ"));
    EXPECT_TRUE(uitest::WaitUntil([&] { return Count() == QStringLiteral("1 из 1"); })) << Count().toStdString();

    QTest::keyClick(bar->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(Count(), QString());
}

TEST_F(ReadingComfortTest, BackAndForwardWalkTheArticlesShown)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QStringList history = ComboBox1->Items();
    // Picked in the list, then typed (one step however many keys), then a clicked reference.
    StringGrid1->SetRow(1);
    ASSERT_EQ(Shown(), QStringLiteral("ДОМ"));
    ComboBox1->lineEdit()->setFocus();
    Type(ComboBox1->lineEdit(), QStringLiteral("стол"));
    ASSERT_EQ(Shown(), QStringLiteral("СТОЛ"));
    StringGrid1->SetRow(0);
    ASSERT_EQ(Shown(), QStringLiteral("АЗБУКА"));
    emit Emb->LookupRequested(QStringLiteral("кот"));
    ASSERT_EQ(Shown(), QStringLiteral("КОТ"));
    const QStringList historyAfterLookups = ComboBox1->Items();

    const struct {
        const char* name;
        Qt::Key key;
        QString shown;
    } walk[] = {
        { "back to the article the reference was clicked in", Qt::Key_Left, QStringLiteral("АЗБУКА") },
        { "back to the typed word", Qt::Key_Left, QStringLiteral("СТОЛ") },
        { "back to the picked word", Qt::Key_Left, QStringLiteral("ДОМ") },
        { "back to the first article", Qt::Key_Left, QStringLiteral("АЗБУКА") },
        { "nothing before the first", Qt::Key_Left, QStringLiteral("АЗБУКА") },
        { "forward", Qt::Key_Right, QStringLiteral("ДОМ") },
        { "forward again", Qt::Key_Right, QStringLiteral("СТОЛ") },
    };
    for (const auto& step : walk) {
        Key(step.key, Qt::AltModifier);
        EXPECT_EQ(Shown(), step.shown) << step.name;
        // The list shows the entry gone back to.
        EXPECT_EQ(StringGrid1->Cells(StringGrid1->Row()), step.shown) << step.name;
    }
    // The mouse's side buttons, anywhere in the window.
    QTest::mouseClick(form->windowHandle(), Qt::ForwardButton, {}, Emb->mapTo(form.get(), QPoint(50, 50)));
    EXPECT_EQ(Shown(), QStringLiteral("АЗБУКА"));
    QTest::mouseClick(form->windowHandle(), Qt::BackButton, {}, StringGrid1->mapTo(form.get(), QPoint(20, 20)));
    EXPECT_EQ(Shown(), QStringLiteral("СТОЛ"));

    // Walking never touches the lookup history.
    EXPECT_EQ(ComboBox1->Items(), historyAfterLookups);
    EXPECT_NE(historyAfterLookups, history); // the clicked reference did record АЗБУКА

    // A new step from the middle drops what lay ahead.
    StringGrid1->SetRow(3);
    ASSERT_EQ(Shown(), QStringLiteral("КОТЁНОК"));
    Key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Shown(), QStringLiteral("КОТЁНОК"));
    Key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Shown(), QStringLiteral("СТОЛ"));
}

} // namespace
} // namespace brev::ui
