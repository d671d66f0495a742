#pragma once

// The main window under test: a dictionary in a fresh folder that becomes the current directory,
// the window over it with its controls found by name as a tester would, and the gestures the
// tests make on it. Messages and opened links are recorded, not shown.
#include "ui/ArticleView.h"
#include "ui/ErrorReporter.h"
#include "ui/MainForm.h"
#include "ui/SearchBox.h"
#include "ui/UrlOpener.h"
#include "ui/WordGrid.h"

#include "support/TempDictionary.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "FindControl.h"
#include "GuiWait.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace brev::uitest {

class MainFormFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDir_ = QDir::currentPath();
        ui::SetMessageSink([this](const ui::MessageBoxRequest& request) { messages.append(request.text); });
        ui::SetUrlOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
    }

    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(savedDir_);
        ui::SetMessageSink({});
        ui::SetUrlOpener({});
    }

    void MakeDictionary(const std::vector<test::Entry>& entries, bool indexed)
    {
        dict = std::make_unique<test::TempDictionary>(entries, indexed);
        ASSERT_TRUE(QDir::setCurrent(dict->Root()));
    }

    void MakeForm()
    {
        form = std::make_unique<ui::TForm1>();
        ComboBox1 = Control<ui::SearchBox>(*form, "ComboBox1");
        StringGrid1 = Control<ui::WordGrid>(*form, "StringGrid1");
        Emb = Control<ui::ArticleView>(*form, "Emb");
        TimerHookMouse = Control<QTimer>(*form, "TimerHookMouse");
        TimerFocusWB = Control<QTimer>(*form, "TimerFocusWB");
        PopupMenu1 = Control<QMenu>(*form, "PopupMenu1");
        Copy1 = Control<QAction>(*form, "Copy1");
        SpeedButtonHelp = Control<QToolButton>(*form, "SpeedButtonHelp");
        ASSERT_TRUE(ComboBox1 && StringGrid1 && Emb && TimerHookMouse && TimerFocusWB && PopupMenu1 && Copy1
            && SpeedButtonHelp);
    }

    // The window made, at the given size if any, shown and on the screen.
    void ShowForm(QSize size = QSize())
    {
        MakeForm();
        ASSERT_FALSE(HasFatalFailure());
        if (size.isValid())
            form->resize(size);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Runs the event loop for a while; the web engine's work passes through this thread.
    static void Pump(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QVariant RunJs(const QString& script) { return RunJavaScript(uitest::PageOf(Emb), script); }

    // The headword in bold at the start of the article on show.
    QString ShownHeadword() { return uitest::ShownHeadword(Emb); }

    // Types characters, Cyrillic ones included, as key presses with their text.
    void Type(const QString& text, Qt::KeyboardModifiers mods = {})
    {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, ComboBox1->lineEdit(), Qt::Key(c.toUpper().unicode()), QString(c), mods);
    }

    // A left double-click with the mouse cursor at a point of the view, delivered to the window
    // as the window system delivers it.
    void DoubleClickAt(QPoint inView)
    {
        const QPoint inWindow = Emb->mapTo(form.get(), inView);
        QCursor::setPos(Emb->mapToGlobal(inView));
        QTest::mouseMove(form->windowHandle(), inWindow);
        Pump(30);
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {}, inWindow);
    }

    // Waits for the armed lookup timer's tick, in a plain event loop as the program runs.
    void WaitForLookupTick()
    {
        if (!TimerHookMouse->isActive())
            return;
        QEventLoop loop;
        QObject::connect(TimerHookMouse, &QTimer::timeout, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_FALSE(TimerHookMouse->isActive()) << "the tick left the timer armed";
    }

    std::unique_ptr<test::TempDictionary> dict;
    std::unique_ptr<ui::TForm1> form;
    ui::SearchBox* ComboBox1 = nullptr;
    ui::WordGrid* StringGrid1 = nullptr;
    ui::ArticleView* Emb = nullptr;
    QTimer* TimerHookMouse = nullptr;
    QTimer* TimerFocusWB = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copy1 = nullptr;
    QToolButton* SpeedButtonHelp = nullptr;
    QStringList messages;
    QList<QUrl> opened;

private:
    QString savedDir_;
};

} // namespace brev::uitest
