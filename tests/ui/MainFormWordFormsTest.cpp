// Lookups in the main window that find the word a reader meant: a double-clicked word in an
// article of the bundled sample that is inflected or stressed, and text typed on the Latin layout.
#include "ui/MainForm.h"

#include "ui/ArticleView.h"
#include "ui/ErrorReporter.h"
#include "ui/SearchBox.h"

#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "MainFormFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace brev::ui {
namespace {

class MainFormWordFormsTest : public uitest::MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // The sample's files in a folder of their own: the viewer writes its history beside them.
        ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("brev")));
        for (const char* name : { "brev/brev.ogl", "brev/brev.uvs", "brev/brev.dvc" }) {
            const QString relative = QString::fromLatin1(name);
            ASSERT_TRUE(QFile::copy(QStringLiteral(BREV_SAMPLE_DIR "/") + relative, folder_.filePath(relative)));
        }
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
        ShowForm();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(form->FormShown()) << messages.join(u'\n').toStdString();
        ASSERT_TRUE(uitest::WaitUntil([&] { return !TimerHookMouse->isActive(); }, 5000));
    }

    // Shift empties the box; then each character as a key press with its text.
    void TypeAfresh(const QString& text)
    {
        QTest::keyClick(ComboBox1->lineEdit(), Qt::Key_Shift);
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, ComboBox1->lineEdit(), Qt::Key(c.toUpper().unicode()), QString(c), {});
    }

    // The centre of the first place the article on show spells the word, in the view's coordinates.
    QPoint WordInArticle(const QString& word)
    {
        const QVariantList at = uitest::RunJavaScript(uitest::PageOf(Emb),
            QStringLiteral("(function(w){var it=document.createTreeWalker(document.body,NodeFilter.SHOW_TEXT),n;"
                           "while((n=it.nextNode())){var i=n.data.indexOf(w);if(i<0)continue;"
                           "var r=document.createRange();r.setStart(n,i);r.setEnd(n,i+w.length);"
                           "var b=r.getBoundingClientRect();return [b.left+b.width/2,b.top+b.height/2];}"
                           "return [];})('%1')")
                .arg(word))
                                    .toList();
        if (at.size() != 2) {
            ADD_FAILURE() << "the article does not spell " << word.toStdString();
            return {};
        }
        return QPoint(int(at[0].toDouble()), int(at[1].toDouble()));
    }

    // A left double-click on the word; then the lookup timer's tick.
    void DoubleClickWord(const QString& word)
    {
        DoubleClickAt(WordInArticle(word));
        ASSERT_TRUE(TimerHookMouse->isActive()) << "not armed by a double-click on " << word.toStdString();
        WaitForLookupTick();
    }

private:
    QTemporaryDir folder_;
};

TEST_F(MainFormWordFormsTest, ADoubleClickedFormShowsItsHeadwordAsIfThatWereTyped)
{
    const struct {
        const char16_t* article; // typed to show the article
        const char16_t* word; // double-clicked in it
        const char16_t* form; // then in the search box
    } cases[] = {
        { u"рассказ", u"словами", u"слово" },
        { u"рассказ", u"сло\u0301во", u"слово" },
        { u"лебедь", u"бежали", u"бежать" },
        { u"бежать", u"белому", u"белый" },
    };
    for (const auto& c : cases) {
        const QString article = QString::fromUtf16(c.article);
        const QString form_ = QString::fromUtf16(c.form);
        SCOPED_TRACE(QString::fromUtf16(c.word).toStdString());
        TypeAfresh(article);
        ASSERT_EQ(ShownHeadword(), article);
        DoubleClickWord(QString::fromUtf16(c.word));
        EXPECT_EQ(ComboBox1->Text(), form_);
        EXPECT_EQ(form->CurrentHeadword(), form_.toUpper());
        EXPECT_EQ(ShownHeadword(), form_);
        // The history gets the headword of the article the word was double-clicked in.
        EXPECT_EQ(ComboBox1->Items().value(0), article.toUpper());
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

TEST_F(MainFormWordFormsTest, KeysTypedOnTheLatinLayoutFindTheRussianWordAndStayInTheBox)
{
    TypeAfresh(QStringLiteral("ckj"));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("слово"));
    TypeAfresh(QStringLiteral(",tksq"));
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral(",tksq"));
    EXPECT_EQ(form->CurrentHeadword(), QStringLiteral("БЕЛЫЙ"));
    EXPECT_EQ(ShownHeadword(), QStringLiteral("белый"));
    // Typing keeps no history and needs no dictionary forms: a Latin-layout form of a word whose
    // dictionary form is a headword finds nothing while typing, and nothing changes.
    TypeAfresh(QStringLiteral(",tkjve"));
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral(",tkjve"));
    EXPECT_EQ(form->CurrentHeadword(), QStringLiteral("БЕЛЫЙ"));
    EXPECT_EQ(ComboBox1->ItemCount(), 0);
}

TEST_F(MainFormWordFormsTest, AClickedCrossReferenceIsLookedUpAsADoubleClickedWordIs)
{
    TypeAfresh(QStringLiteral("слово"));
    ASSERT_EQ(ShownHeadword(), QStringLiteral("слово"));
    const QPoint inWindow = Emb->mapTo(form.get(), WordInArticle(QStringLiteral("речь")));
    QTest::mouseMove(form->windowHandle(), inWindow);
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, inWindow);
    EXPECT_TRUE(uitest::WaitUntil([&] { return ShownHeadword() == QStringLiteral("речь"); }, 10000));
    EXPECT_EQ(ComboBox1->Text(), QStringLiteral("речь"));
    EXPECT_EQ(form->CurrentHeadword(), QStringLiteral("РЕЧЬ"));
    // The history gets the headword of the article the reference was clicked in.
    EXPECT_EQ(ComboBox1->Items().value(0), QStringLiteral("СЛОВО"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

} // namespace
} // namespace brev::ui
