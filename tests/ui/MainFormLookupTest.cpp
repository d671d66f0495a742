// The main window's double-click lookup, copying, focus assistance and About box, driven through
// the real widgets: the mouse events go to the window as the window system delivers them, the
// browser makes its own selection, and the timers fire on their own.
#include "ui/MainForm.h"

#include "support/TempDictionary.h"
#include "ui/ArticleView.h"
#include "ui/ErrorReporter.h"
#include "ui/FormAbout.h"
#include "ui/SearchBox.h"
#include "ui/UrlOpener.h"
#include "ui/WordGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>

#include "MainFormFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace brev::ui {
namespace {

using test::Entry;
using test::TempDictionary;

const QString LongHeadword = QString(140, QChar(0x0411)); // "ББ…Б": found by 130 and by 131 б
const QString Letters130 = QString(130, QChar(0x0431));
const QString Letters131 = QString(131, QChar(0x0431));

QString Span(const char* id, const QString& text, const char* style = "")
{
    return QStringLiteral("<span id=\"%1\" style=\"%2\">%3</span>").arg(QLatin1String(id), QLatin1String(style), text);
}

// The first article holds every word the tests double-click; "щавель" begins no headword.
std::vector<Entry> Entries()
{
    const QString first = QStringLiteral("АЗБУКА — в ней живёт ") + Span("cat", QStringLiteral("кот"))
        + QStringLiteral(" и стоит ") + Span("table", QStringLiteral("стол")) + QStringLiteral(", растёт ")
        + Span("sorrel", QStringLiteral("щавель")) + QStringLiteral(".<p style=\"font:8px monospace\">")
        + Span("w130", Letters130) + QStringLiteral("<br>") + Span("w131", Letters131) + QStringLiteral("</p><p>")
        + Span("padded", QStringLiteral("\t двойной щелчок  "), "white-space:pre")
        + QStringLiteral("</p><p>конец.</p>");
    return {
        { QStringLiteral("АЗБУКА"), first },
        { LongHeadword,
            LongHeadword + QStringLiteral(" — длинное слово. ")
                + Span("padded", QStringLiteral("\t ") + Letters130 + QStringLiteral("  "), "white-space:pre") },
        { QStringLiteral("ДОМ"), QStringLiteral("ДОМ — здание.") },
        { QStringLiteral("КОТ"), QStringLiteral("КОТ — у него есть ") + Span("house", QStringLiteral("дом")) + u'.' },
        { QStringLiteral("СТОЛ"), QStringLiteral("СТОЛ — мебель.") },
    };
}

class MainFormLookupTest : public uitest::MainFormFixture {
protected:
    void Start(bool indexed = false, QSize size = QSize(772, 496))
    {
        MakeDictionary(Entries(), indexed);
        ShowForm(size);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(form->FormShown()) << messages.join(u'\n').toStdString();
        ASSERT_EQ(ShownHeadword(), QStringLiteral("АЗБУКА"));
        // The start-up tick of the lookup timer has passed and switched it off.
        ASSERT_TRUE(uitest::WaitUntil([&] { return !TimerHookMouse->isActive(); }, 5000));
    }

    // A point of an element, in the view's coordinates: `dx` pixels from its left edge, half way
    // down (the centre when dx is negative).
    QPoint PointIn(const char* id, int dx = -1)
    {
        const QVariantList box
            = RunJs(QStringLiteral("(function(){var r=document.getElementById('%1')"
                                   ".getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()")
                        .arg(QLatin1String(id)))
                  .toList();
        if (box.size() != 4) {
            ADD_FAILURE() << "no element " << id;
            return {};
        }
        const double x = dx < 0 ? box[0].toDouble() + box[2].toDouble() / 2 : box[0].toDouble() + dx;
        return QPoint(int(x), int(box[1].toDouble() + box[3].toDouble() / 2));
    }

    // Double-clicks a word and lets the lookup run.
    void DoubleClickWord(const char* id, int dx = -1)
    {
        DoubleClickAt(PointIn(id, dx));
        EXPECT_TRUE(TimerHookMouse->isActive()) << "not armed by a double-click on " << id;
        WaitForLookupTick();
    }

    // Right-click in the view, then "Копировать" from the menu that comes up.
    void CopyFromMenuAt(QPoint inView)
    {
        QWidget* render = uitest::RenderWidgetOf(Emb);
        QTest::mouseClick(render, Qt::RightButton, {}, render->mapFrom(Emb, inView));
        ASSERT_TRUE(uitest::WaitUntil([&] { return PopupMenu1->isVisible(); }, 10000));
        QTest::mouseClick(PopupMenu1, Qt::LeftButton, {}, PopupMenu1->actionGeometry(Copy1).center());
        EXPECT_TRUE(uitest::WaitUntil([&] { return !PopupMenu1->isVisible(); }, 5000));
    }

    QWidget* Focused() const { return QApplication::focusWidget(); }
    bool DocumentHasFocus() const { return Emb->hasFocus(); }
    bool SearchBoxHasFocus() const { return ComboBox1->lineEdit()->hasFocus(); }
};

TEST(MainFormTimers, BothRunFromCreationAndTheFirstLookupTickOnlyStopsItsTimer)
{
    TForm1 form; // never shown: no dictionary is needed
    auto* TimerHookMouse = uitest::Control<QTimer>(form, "TimerHookMouse");
    auto* TimerFocusWB = uitest::Control<QTimer>(form, "TimerFocusWB");
    auto* ComboBox1 = uitest::Control<SearchBox>(form, "ComboBox1");
    ASSERT_TRUE(TimerHookMouse && TimerFocusWB && ComboBox1);
    EXPECT_TRUE(TimerHookMouse->isActive());
    EXPECT_EQ(TimerHookMouse->interval(), 100);
    EXPECT_TRUE(TimerFocusWB->isActive());
    EXPECT_EQ(TimerFocusWB->interval(), 300);
    EXPECT_TRUE(uitest::WaitUntil([&] { return !TimerHookMouse->isActive(); }, 5000));
    EXPECT_EQ(ComboBox1->Text(), QString());
    EXPECT_EQ(ComboBox1->ItemCount(), 0);
    EXPECT_TRUE(TimerFocusWB->isActive());
}

// ---- double-click lookup ----

class DoubleClickLookupTest : public MainFormLookupTest, public ::testing::WithParamInterface<bool> { };

TEST_P(DoubleClickLookupTest, LooksTheWordUpAndPutsThePreviousHeadwordOnTop)
{
    Start(GetParam());
    DoubleClickWord("cat");
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("кот"));
    EXPECT_EQ(form->CurrentHeadword(), QStringLiteral("КОТ"));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("КОТ"));
    EXPECT_EQ(ComboBox1->Items(), QStringList { QStringLiteral("АЗБУКА") });

    // And on from the new article: the newest headword left heads the history.
    DoubleClickWord("house");
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("дом"));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("ДОМ"));
    EXPECT_EQ(ComboBox1->Items(), (QStringList { QStringLiteral("КОТ"), QStringLiteral("АЗБУКА") }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(MainForm, DoubleClickLookupTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return std::string(info.param ? "Indexed" : "Unindexed"); });

TEST_F(MainFormLookupTest, AWordThatFindsNothingLeavesTheBoxTheHistoryAndTheListAlone)
{
    Start();
    const qint32 row = StringGrid1->Row();
    DoubleClickWord("sorrel");
    EXPECT_TRUE(uitest::WaitUntil([&] {
        return RunJs(QStringLiteral("document.body.innerText")).toString().contains(u"«щавель» в словаре не найдено");
    }));
    EXPECT_EQ(ComboBox1->Text(), QString());
    EXPECT_EQ(ComboBox1->ItemCount(), 0);
    EXPECT_EQ(StringGrid1->Row(), row);
    EXPECT_EQ(form->CurrentHeadword(), QStringLiteral("АЗБУКА"));
}

TEST_F(MainFormLookupTest, ADoubleClickOnEmptySpaceChangesNothing)
{
    Start();
    // Right of a line's end, and below all the text: no word lies under the pointer, so none is
    // selected (not even the nearest one) and nothing is looked up.
    const QPoint places[]
        = { QPoint(Emb->width() - 15, PointIn("cat").y()), QPoint(Emb->width() / 2, Emb->height() - 20) };
    for (const QPoint& at : places) {
        DoubleClickAt(at);
        EXPECT_TRUE(TimerHookMouse->isActive()) << "a double-click over the article arms the lookup";
        WaitForLookupTick();
        EXPECT_EQ(Emb->GetSelectedText(), QString()) << at.x() << ',' << at.y();
        EXPECT_EQ(ComboBox1->Text(), QString());
        EXPECT_EQ(ComboBox1->ItemCount(), 0);
        EXPECT_EQ(form->CurrentHeadword(), QStringLiteral("АЗБУКА"));
    }

    // Nor does a word selected before bring itself back.
    DoubleClickWord("cat");
    ASSERT_EQ(ComboBox1->Items(), QStringList { QStringLiteral("АЗБУКА") });
    ComboBox1->SetText(QString());
    DoubleClickAt(places[1]);
    WaitForLookupTick();
    EXPECT_EQ(ComboBox1->Text(), QString());
    EXPECT_EQ(ComboBox1->ItemCount(), 1);
}

TEST_F(MainFormLookupTest, ASecondDoubleClickBeforeTheTickMakesNoSecondLookup)
{
    Start();
    QSignalSpy ticks(TimerHookMouse, &QTimer::timeout);
    const QPoint cat = PointIn("cat");
    const QPoint table = PointIn("table");
    DoubleClickAt(cat);
    ASSERT_TRUE(TimerHookMouse->isActive());
    DoubleClickAt(table);
    WaitForLookupTick();
    Pump(300); // a second tick would come within this
    EXPECT_EQ(ticks.count(), 1);
    // One lookup, with the selection of the moment the timer fired.
    EXPECT_EQ(ComboBox1->Items(), QStringList { QStringLiteral("АЗБУКА") });
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("стол"));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("СТОЛ"));
}

TEST_F(MainFormLookupTest, OnlyADoubleClickStrictlyInsideTheViewArms)
{
    Start();
    const int w = Emb->width();
    const int h = Emb->height();
    struct Case {
        QPoint inView;
        bool armed;
    };
    const Case cases[] = {
        { { 0, h / 2 }, false },
        { { 1, h / 2 }, true },
        { { w, h / 2 }, false },
        { { w - 1, h / 2 }, true },
        { { w / 2, 0 }, false },
        { { w / 2, 1 }, true },
        { { w / 2, h }, false },
        { { w / 2, h - 1 }, true },
        { { 0, 0 }, false },
        { { 1, 1 }, true },
    };
    for (const Case& c : cases) {
        TimerHookMouse->stop();
        DoubleClickAt(c.inView);
        EXPECT_EQ(TimerHookMouse->isActive(), c.armed) << c.inView.x() << ',' << c.inView.y();
    }

    // Closing the window takes the hook away.
    TimerHookMouse->stop();
    form->close();
    QWidget other;
    other.setGeometry(form->geometry());
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    const QPoint inView(w / 2, h / 2);
    QCursor::setPos(Emb->mapToGlobal(inView));
    QTest::mouseDClick(other.windowHandle(), Qt::LeftButton, {}, other.mapFromGlobal(QCursor::pos()));
    EXPECT_FALSE(TimerHookMouse->isActive());
}

TEST_F(MainFormLookupTest, ASelectionOf130IsLookedUpAnd131IsNotBlanksAroundNotCounted)
{
    Start(false, QSize(1100, 600));
    DoubleClickWord("w131", 10);
    EXPECT_EQ(ComboBox1->Text(), QString());
    EXPECT_EQ(ComboBox1->ItemCount(), 0);
    EXPECT_EQ(form->CurrentHeadword(), QStringLiteral("АЗБУКА"));

    DoubleClickWord("w130", 10);
    EXPECT_EQ(ComboBox1->Text(), Letters130);
    EXPECT_EQ(ComboBox1->Items(), QStringList { QStringLiteral("АЗБУКА") });
    EXPECT_EQ(ShownHeadword(), LongHeadword);

    // Blanks and a tab around the word: not counted and not put into the box. The
    // browser's double-click never selects them, so the selection is made in the page and the
    // timer armed as the hook arms it.
    RunJs(QStringLiteral("var r=document.createRange();r.selectNodeContents(document.getElementById('padded'));"
                         "var s=window.getSelection();s.removeAllRanges();s.addRange(r);"));
    ASSERT_TRUE(uitest::WaitUntil(
        [&] { return Emb->GetSelectedText() == QStringLiteral("\t ") + Letters130 + QStringLiteral("  "); }, 10000));
    ComboBox1->SetText(QString());
    TimerHookMouse->start();
    WaitForLookupTick();
    EXPECT_EQ(ComboBox1->Text(), Letters130);
    EXPECT_EQ(ComboBox1->Items(), (QStringList { LongHeadword, QStringLiteral("АЗБУКА") }));
}

// ---- copying ----

TEST_F(MainFormLookupTest, CopyPutsTheUntrimmedSelectionOnTheClipboardAlsoWhenEmpty)
{
    Start();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("прежнее"));
    ASSERT_EQ(Emb->GetSelectedText(), QString());
    CopyFromMenuAt(QPoint(Emb->width() / 2, Emb->height() - 20));
    EXPECT_EQ(clipboard->text(), QString());

    RunJs(QStringLiteral("var r=document.createRange();r.selectNodeContents(document.getElementById('padded'));"
                         "var s=window.getSelection();s.removeAllRanges();s.addRange(r);"));
    ASSERT_TRUE(
        uitest::WaitUntil([&] { return Emb->GetSelectedText() == QStringLiteral("\t двойной щелчок  "); }, 10000));
    CopyFromMenuAt(PointIn("padded"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("\t двойной щелчок  "));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// ---- focus assistance ----

TEST_F(MainFormLookupTest, ThePointerOverTheArticleTakesTheFocusIntoTheDocumentOnlyFromTheSearchBox)
{
    Start();
    const QPoint over = Emb->mapToGlobal(QPoint(Emb->width() / 2, Emb->height() / 2));
    const QPoint onBound = Emb->mapToGlobal(QPoint(0, Emb->height() / 2));
    // Checked right after each tick, behind the window's own handler.
    QList<bool> documentFocusAtTick;
    QObject::connect(
        TimerFocusWB, &QTimer::timeout, form.get(), [&] { documentFocusAtTick.append(DocumentHasFocus()); });
    const auto waitTicks = [&](int n) {
        documentFocusAtTick.clear();
        EXPECT_TRUE(uitest::WaitUntil([&] { return documentFocusAtTick.size() >= n; }, 5000));
    };

    // From the search box, over the article: the first tick moves the focus, so within 300 ms.
    QCursor::setPos(onBound);
    ComboBox1->setFocus();
    ASSERT_TRUE(uitest::WaitUntil([&] { return SearchBoxHasFocus(); }, 5000));
    waitTicks(2);
    EXPECT_TRUE(SearchBoxHasFocus()) << "a pointer on the view's edge is not over it";
    QCursor::setPos(over);
    waitTicks(1);
    EXPECT_EQ(documentFocusAtTick.value(0), true);
    EXPECT_FALSE(SearchBoxHasFocus());

    // From the word list: the focus stays.
    StringGrid1->setFocus();
    ASSERT_TRUE(uitest::WaitUntil([&] { return StringGrid1->hasFocus(); }, 5000));
    waitTicks(2);
    EXPECT_TRUE(StringGrid1->hasFocus());
    EXPECT_FALSE(DocumentHasFocus());
}

// ---- the About box ----

TEST_F(MainFormLookupTest, QuestionMarkOpensTheAboutBoxModalAndCentredEnterOpensTheSiteEscKeepsIt)
{
    Start();
    QPointer<TAbout1> seen;
    bool ran = false;
    QTimer::singleShot(0, form.get(), [&] {
        auto* box = qobject_cast<TAbout1*>(QApplication::activeModalWidget());
        seen = box;
        if (!box)
            return;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        EXPECT_TRUE(box->isModal());
        EXPECT_EQ(box->parentWidget(), form.get());
        const QPoint offset = box->frameGeometry().center() - form->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ',' << offset.y();
        EXPECT_EQ(Focused(), box->Button1);

        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        QTest::qWait(20);
        EXPECT_EQ(opened, QList<QUrl> { WebsiteUrl() });
        EXPECT_TRUE(box->isVisible());
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        QTest::qWait(50);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), box);

        // The focus timer leaves the box's button alone, even with the pointer over the article.
        QCursor::setPos(Emb->mapToGlobal(QPoint(Emb->width() / 2, Emb->height() / 2)));
        QSignalSpy ticks(TimerFocusWB, &QTimer::timeout);
        EXPECT_TRUE(uitest::WaitUntil([&] { return ticks.count() >= 2; }, 5000));
        EXPECT_EQ(Focused(), box->Button1);
        ran = true;
        box->close();
    });
    // Whatever goes wrong, the modal loop must not hang the run.
    QTimer::singleShot(30000, form.get(), [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    QTest::mouseClick(SpeedButtonHelp, Qt::LeftButton);
    EXPECT_TRUE(ran) << "no About box came up";
    EXPECT_TRUE(seen.isNull()) << "the box outlived its closing";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// ---- the history drop-down ----

TEST_F(MainFormLookupTest, PickingAHistoryEntryLooksItUp)
{
    Start();
    DoubleClickWord("cat");
    ASSERT_EQ(ShownHeadword(), QStringLiteral("КОТ"));
    SearchBox* box = ComboBox1;
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(uitest::WaitUntil([view] { return view->isVisible(); }, 5000));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    ASSERT_TRUE(uitest::WaitUntil([view] { return !view->isVisible(); }, 5000));
    EXPECT_EQ(box->Text(), QStringLiteral("АЗБУКА"));
    EXPECT_EQ(form->CurrentHeadword(), QStringLiteral("АЗБУКА"));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("АЗБУКА"));
    EXPECT_EQ(StringGrid1->Row(), 0);
    // A pick records nothing.
    EXPECT_EQ(box->Items(), QStringList { QStringLiteral("АЗБУКА") });
}

// ---- a miss: the page that offers the nearest headwords ----

class MissPageTest : public uitest::MainFormFixture {
protected:
    void SetUp() override
    {
        uitest::MainFormFixture::SetUp();
        MakeDictionary(
            { { QStringLiteral("АЗБУКА"),
                  QStringLiteral("АЗБУКА — <span id=\"miss\">карова</span> и <span id=\"far\">щавель</span>.") },
                { QStringLiteral("КАРТА"), QStringLiteral("КАРТА — чертёж.") },
                { QStringLiteral("КОРОВА"), QStringLiteral("КОРОВА — животное.") } },
            false);
        ShowForm(QSize(772, 496));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(form->FormShown()) << messages.join(u'\n').toStdString();
        ASSERT_EQ(ShownHeadword(), QStringLiteral("АЗБУКА"));
        ASSERT_TRUE(uitest::WaitUntil([&] { return !TimerHookMouse->isActive(); }, 5000));
    }

    QString PageText() { return RunJs(QStringLiteral("document.body.innerText")).toString(); }
    bool PageSays(const QString& text)
    {
        return uitest::WaitUntil([&] { return PageText().contains(text); });
    }

    // The centre of an element the selector finds, in the view's coordinates.
    QPoint CentreOf(const QString& selector)
    {
        const QVariantList box
            = RunJs(QStringLiteral("(function(){var e=document.querySelector('%1');if(!e)return [];"
                                   "var r=e.getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()")
                        .arg(selector))
                  .toList();
        if (box.size() != 4) {
            ADD_FAILURE() << "nothing matches " << selector.toStdString();
            return {};
        }
        return QPoint(int(box[0].toDouble() + box[2].toDouble() / 2), int(box[1].toDouble() + box[3].toDouble() / 2));
    }

    void DoubleClickWord(const char* id)
    {
        DoubleClickAt(CentreOf(QStringLiteral("#%1").arg(QLatin1String(id))));
        WaitForLookupTick();
    }

    void ExpectNothingElseChanged()
    {
        EXPECT_EQ(ComboBox1->ItemCount(), 0) << ComboBox1->Items().join(u',').toStdString();
        EXPECT_EQ(StringGrid1->Row(), 0);
        EXPECT_EQ(form->CurrentHeadword(), QStringLiteral("АЗБУКА"));
    }
};

TEST_F(MissPageTest, ADoubleClickedMisspellingOffersWorkingLinksAndChangesNothingElse)
{
    DoubleClickWord("miss");
    ASSERT_TRUE(PageSays(QStringLiteral("Слово «карова» в словаре не найдено."))) << PageText().toStdString();
    EXPECT_EQ(RunJs(QStringLiteral("Array.from(document.querySelectorAll('ul a')).map(a=>a.textContent).join(',')"))
                  .toString(),
        QStringLiteral("КОРОВА,КАРТА"));
    // And the articles that use the word, through the full-text search.
    EXPECT_EQ(RunJs(QStringLiteral("(document.querySelector('a[href^=\"brev-search:\"]')||{}).textContent")).toString(),
        QStringLiteral("Искать «карова» в текстах статей"));
    EXPECT_EQ(ComboBox1->Text(), QString());
    ExpectNothingElseChanged();

    // The first suggestion, clicked, is looked up as a cross-reference is.
    QWidget* render = uitest::RenderWidgetOf(Emb);
    const QPoint link = CentreOf(QStringLiteral("ul a"));
    QTest::mouseClick(render, Qt::LeftButton, {}, render->mapFrom(Emb, link));
    EXPECT_TRUE(uitest::WaitUntil([&] { return ShownHeadword() == u"КОРОВА"; })) << ShownHeadword().toStdString();
    EXPECT_EQ(form->CurrentHeadword(), QStringLiteral("КОРОВА"));
    // A hit records the headword it came from; the miss page was no entry and is not recorded.
    EXPECT_EQ(ComboBox1->Items(), QStringList { QStringLiteral("АЗБУКА") });
}

TEST_F(MissPageTest, ALinkToAMissingWordAndAFarWordSayWhatTheyCan)
{
    DoubleClickWord("far");
    ASSERT_TRUE(PageSays(QStringLiteral("Слово «щавель» в словаре не найдено."))) << PageText().toStdString();
    EXPECT_TRUE(PageText().contains(QStringLiteral("Похожих слов в словаре нет.")));
    ExpectNothingElseChanged();

    // The text of a link is outside input: shown as text, never as markup.
    emit Emb->LookupRequested(QStringLiteral("<b>карова</b>"));
    ASSERT_TRUE(PageSays(QStringLiteral("Слово «<b>карова</b>» в словаре не найдено."))) << PageText().toStdString();
    EXPECT_EQ(RunJs(QStringLiteral("document.querySelectorAll('b').length")).toInt(), 0);
    ExpectNothingElseChanged();
}

TEST_F(MissPageTest, EnterOnATextTheListHasNoPlaceForShowsTheSamePage)
{
    ComboBox1->setFocus();
    // Typing moves the list to the nearest prefix as ever (к…: КАРТА); Enter moves nothing.
    Type(QStringLiteral("rfhjdf"));
    const qint32 row = StringGrid1->Row();
    const QString current = form->CurrentHeadword();
    QTest::keyClick(ComboBox1->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(PageSays(QStringLiteral("Слово «rfhjdf» в словаре не найдено."))) << PageText().toStdString();
    EXPECT_TRUE(PageText().contains(QStringLiteral("КОРОВА")));
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("rfhjdf"));
    EXPECT_EQ(ComboBox1->ItemCount(), 0);
    EXPECT_EQ(StringGrid1->Row(), row);
    EXPECT_EQ(form->CurrentHeadword(), current);

    // A text the list finds as typed: Enter adds nothing to what typing showed.
    ComboBox1->SetText(QString());
    Type(QStringLiteral("кор"));
    ASSERT_TRUE(uitest::WaitUntil([&] { return ShownHeadword() == u"КОРОВА"; }));
    QTest::keyClick(ComboBox1->lineEdit(), Qt::Key_Return);
    Pump(200);
    EXPECT_EQ(ShownHeadword(), QStringLiteral("КОРОВА"));
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("кор"));
}

} // namespace
} // namespace brev::ui
