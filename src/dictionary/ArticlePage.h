#pragma once

#include <QString>
#include <QStringView>

namespace brev {

// The fixed page template around every article: 920 code units before it, 21 after it.
const QString& HtmlHead();
const QString& HtmlTail();
// "<div align="justify">", between the head and the article.
const QString& BlockOpener();

// "<B>", the first headword.size() code units of the article, "</B>", the rest. The article is
// not examined: it is taken to begin with its headword. Other marks stand in for the tags where
// the article is shown as something other than a page.
QString BoldHeadword(
    QStringView article, QStringView headword, QStringView boldOn = u"<B>", QStringView boldOff = u"</B>");
// HtmlHead + block opener + bolded article + HtmlTail; the article is not escaped, its markup
// is the page's markup. Always 969 + article.size() code units.
QString ComposeArticlePage(QStringView article, QStringView headword);

} // namespace brev
