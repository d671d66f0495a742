/*
 * Pins the exact text of the HTML page that wraps an article. The fixed pieces are checked first,
 * then the bolding of the headword, and last the whole page as the sum of those pieces, so a
 * change to a piece shows up both in its own test and in the page length.
 */
#include "dictionary/ArticlePage.h"

#include <gtest/gtest.h>

namespace brev {
namespace {

TEST(HtmlTemplate, HasTheFixedLengthsAndPieces)
{
    EXPECT_EQ(HtmlHead().size(), 920);
    EXPECT_EQ(HtmlTail(), QStringLiteral("</div></body> </html>"));
    EXPECT_EQ(BlockOpener(), QStringLiteral("<div align=\"justify\">"));
    EXPECT_TRUE(
        HtmlHead().startsWith(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                             "content=\"text/html;charset=utf-8\"><style type=\"text/css\">A:link{")));
    EXPECT_TRUE(HtmlHead().endsWith(QStringLiteral("style.display = 'none';}</script></head><body>")));
    EXPECT_TRUE(HtmlHead().contains(
        QStringLiteral("BODY {margin=\"10\";  FONT-WEIGHT: normal; BACKGROUND: FFFFFF; COLOR: 000000;  FONT-FAMILY")));
    EXPECT_TRUE(HtmlHead().contains(
        QStringLiteral("FONT-FAMILY: Helvetica, Verdana, Arial  sans-serif}.line {cursor : pointer;")));
    EXPECT_TRUE(HtmlHead().contains(
        QStringLiteral("<script> function pod_cat(id){if(document.getElementById(id).style.display == \"none\")")));
}

TEST(BoldHeadword, BoldsAsManyCodeUnitsAsTheHeadwordHas)
{
    // The headword gives only a length, cut to that of the article; its letters are not compared.
    // ДОМ bolds three units, so an article starting with <i> gets the tag itself wrapped, and ЕЛКА
    // bolds ёлка.
    const struct {
        const char16_t* article;
        const char16_t* headword;
        const char16_t* result;
    } cases[] = {
        { u"ДОМА — нареч.", u"ДОМ", u"<B>ДОМ</B>А — нареч." },
        { u"слово", u"", u"<B></B>слово" },
        { u"до", u"ДОМИК", u"<B>до</B>" },
        { u"", u"ДОМ", u"<B></B>" },
        { u"<i>x</i> дом", u"ДОМ", u"<B><i></B>x</i> дом" },
        { u"ёлка", u"ЕЛКА", u"<B>ёлка</B>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoldHeadword(QStringView(c.article), QStringView(c.headword)), QString::fromUtf16(c.result));
}

TEST(ComposeArticlePage, IsHeadBlockBoldedArticleTailAnd969PlusM)
{
    for (const QString& article : { QString(), QStringLiteral("ДОМ — здание & <b>жильё</b>"), QString(5000, u'я') }) {
        for (const QString& headword : { QString(), QStringLiteral("ДОМ"), QString(9000, u'Я') }) {
            const QString page = ComposeArticlePage(article, headword);
            // 969 is 920 for the head, 21 for the block opener, 7 for <B></B> and 21 for the tail.
            // The headword adds nothing, even at 9000 units against an article of 5000.
            EXPECT_EQ(page.size(), 969 + article.size());
            EXPECT_EQ(page, HtmlHead() + BlockOpener() + BoldHeadword(article, headword) + HtmlTail());
        }
    }
}

} // namespace
} // namespace brev
