/*
 * Builds the HTML page shown for an article by joining fixed template strings around its text. The
 * template parts are function-local statics, built on first use and returned by reference, so
 * later pages only copy them. ComposeArticlePage puts them in order and leaves the marking of the
 * headword to BoldHeadword, which can also be used alone with other marks.
 */
#include "ArticlePage.h"

#include <QStringList>

namespace brev {

const QString& HtmlHead()
{
    static const QString head = QStringList{
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\">"),
        QStringLiteral("<style type=\"text/css\">"),
        QStringLiteral("A:link{COLOR: #666666; TEXT-DECORATION: underline} A:visited{COLOR: #666666; TEXT-DECORATION: underline}"),
        QStringLiteral("A:active {COLOR: #666666; TEXT-DECORATION: underline}"),
        QStringLiteral("A:hover {COLOR: #666666; TEXT-DECORATION: underline}"),
        QStringLiteral("DIV {FONT-FAMILY: Arial, Verdana, Helvetica, sans-serif; FONT-SIZE: 10pt;}"),
        QStringLiteral("BODY {margin=\"10\";  FONT-WEIGHT: normal; BACKGROUND: FFFFFF; COLOR: 000000;  FONT-FAMILY: Arial, Verdana, Helvetica, sans-serif; FONT-SIZE: 10pt;}"),
        QStringLiteral(".zag {FONT-WEIGHT: normal; COLOR: 999999; FONT-SIZE: 9pt; FONT-FAMILY: Helvetica, Verdana, Arial  sans-serif}"),
        QStringLiteral(".line {cursor : pointer; TEXT-DECORATION: underline}"),
        QStringLiteral("</style>"),
        QStringLiteral("<script> function pod_cat(id){if(document.getElementById(id).style.display == \"none\") {document.getElementById(id).style.display = 'block';return;}document.getElementById(id).style.display = 'none';}</script>"),
        QStringLiteral("</head><body>"),
    }.join(QString());
    return head;
}

const QString& HtmlTail()
{
    // Closes the div that BlockOpener opens as well as the body and html of HtmlHead, so the three
    // belong together.
    static const QString tail = QStringLiteral("</div></body> </html>");
    return tail;
}

const QString& BlockOpener()
{
    static const QString opener = QStringLiteral("<div align=\"justify\">");
    return opener;
}

QString BoldHeadword(QStringView article, QStringView headword, QStringView boldOn, QStringView boldOff)
{
    // The cut may not pass the article's end, as first and sliced require; a headword longer than
    // the article marks all of it. With "cat noun" and "cat", n is 3 and the result "<B>cat</B>
    // noun".
    const qsizetype n = qMin(headword.size(), article.size());
    QString out;
    out.reserve(article.size() + boldOn.size() + boldOff.size());
    out += boldOn;
    out += article.first(n);
    out += boldOff;
    out += article.sliced(n);
    return out;
}

QString ComposeArticlePage(QStringView article, QStringView headword)
{
    QString page;
    // The 7 is the length of "<B>" and "</B>", BoldHeadword's default marks; other marks here
    // would need another figure.
    page.reserve(HtmlHead().size() + BlockOpener().size() + article.size() + 7 + HtmlTail().size());
    page += HtmlHead();
    page += BlockOpener();
    page += BoldHeadword(article, headword);
    page += HtmlTail();
    return page;
}

} // namespace brev
