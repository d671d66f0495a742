/*
 * Builds the body piece by piece, then sets it between the shared head and tail that article pages
 * use.
 */
#include "MissPage.h"

#include "dictionary/ArticlePage.h"
#include "dictionary/PageLinks.h"

namespace brev {

QString ComposeMissPage(QStringView asked, const QStringList& suggestions, QStringView searchUrl)
{
    const QString text = asked.toString().toHtmlEscaped();
    QString body = QStringLiteral("<p>Слово «%1» в словаре не найдено.</p>\n").arg(text);
    if (suggestions.isEmpty()) {
        body += QStringLiteral("<p>Похожих слов в словаре нет.</p>\n");
    } else {
        body += QStringLiteral("<p>Возможно, имелось в виду:</p>\n<ul class=\"brev-suggestions\">\n");
        for (const QString& headword : suggestions) {
            // Both values go in through one arg call: chained calls would replace a "%2" inside
            // the first value. The link is escaped as well, since it stands in a quoted attribute.
            body += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
                        .arg(LookupLink(headword).toHtmlEscaped(), headword.toHtmlEscaped());
        }
        body += QStringLiteral("</ul>\n");
    }
    if (!searchUrl.isEmpty()) {
        body += QStringLiteral("<p><a href=\"%1\">Искать «%2» в текстах статей</a></p>\n")
                    .arg(searchUrl.toString().toHtmlEscaped(), text);
    }
    return HtmlHead() + BlockOpener() + body + HtmlTail();
}

} // namespace brev
