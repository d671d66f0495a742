#include "wordforms/Spelling.h"

#include <gtest/gtest.h>

namespace brev {
namespace {

struct TextCase {
    const char16_t* in;
    const char16_t* out;
};

void ExpectEach(QString (*convert)(QStringView), std::initializer_list<TextCase> cases)
{
    for (const TextCase& c : cases)
        EXPECT_EQ(convert(QStringView(c.in)), QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
}

TEST(WithoutStressMarks, TakesOutStressButKeepsTheLettersOwnMarks)
{
    ExpectEach(WithoutStressMarks,
        {
            { u"сло\u0301во", u"слово" }, // acute
            { u"сло\u0300во", u"слово" }, // grave
            { u"\u0450лка", u"елка" }, // ѐ, the grave precomposed
            { u"Сло\u0301ва\u0301ми", u"Словами" },
            { u"и\u0306од", u"йод" }, // the breve makes й, decomposed or not
            { u"йод", u"йод" },
            { u"е\u0308ж", u"ёж" }, // and the diaeresis ё
            { u"ё\u0301ж", u"ёж" },
            { u"сло'во", u"слово" }, // an apostrophe after a vowel is a stress mark
            { u"слово'", u"слово" },
            { u"за'мок", u"замок" },
            { u"об'ём", u"об'ём" }, // after a consonant it is not
            { u"'слово", u"'слово" },
            { u"O'Neil", u"O'Neil" }, // nor after a Latin vowel
            { u"кто-то", u"кто-то" },
            { u"", u"" },
        });
}

TEST(WithoutStressMarks, TakesALongTextPieceByPiece)
{
    // A megabyte of text as a double-click may select it: the marks go wherever the pieces end.
    QString text;
    QString expected;
    for (int i = 0; text.size() < (1 << 20); ++i) {
        text += QStringLiteral("йо\u0301ж \u0450ё\u0301 \u0418\u0306") + QString(i % 7, u'\u0301');
        expected += QStringLiteral("йож её Й");
    }
    EXPECT_EQ(WithoutStressMarks(text), expected);
    // Without a space or a Russian letter to end a piece at.
    EXPECT_EQ(WithoutStressMarks(QString(1 << 20, u'\u0301')), QString());
    EXPECT_EQ(WithoutStressMarks(QString(1 << 19, u'\u0450')), QString(1 << 19, u'\u0435'));
    EXPECT_EQ(WithoutStressMarks(QString(1 << 19, u'\u03AC')), QString(1 << 19, u'\u03B1')); // ά
}

TEST(OnRussianLayout, ReadsTheSameKeysOnTheRussianLayout)
{
    ExpectEach(OnRussianLayout,
        {
            { u"ckjdj", u"слово" },
            { u",tksq", u"белый" },
            { u"`krf", u"ёлка" },
            { u"{jkjl", u"Холод" },
            { u"J;bnmcz", u"Ожиться" },
            { u"gj'nbxtcrbq", u"поэтический" },
            { u"c]tcnm", u"съесть" },
            { u"~;", u"Ёж" },
            { u"\"nj:t", u"ЭтоЖе" },
            { u"<TK>", u"БЕЛЮ" },
            { u"ckjdj 24/7?", u"слово 24.7," },
            { u"@#$^&|", u"\"№;:?/" },
            { u"слово", u"слово" }, // what the Russian layout typed stays
            { u"", u"" },
        });
}

TEST(HasCyrillicLetter, LooksForAnyCyrillicLetter)
{
    EXPECT_FALSE(HasCyrillicLetter(u"ckjdj"));
    EXPECT_FALSE(HasCyrillicLetter(u"24/7 -"));
    EXPECT_FALSE(HasCyrillicLetter(u""));
    EXPECT_FALSE(HasCyrillicLetter(u"\u0483")); // a Cyrillic combining mark is no letter
    EXPECT_TRUE(HasCyrillicLetter(u"ckjdjя"));
    EXPECT_TRUE(HasCyrillicLetter(u"Ё"));
    EXPECT_TRUE(HasCyrillicLetter(u"\u0463")); // ѣ
}

} // namespace
} // namespace brev
