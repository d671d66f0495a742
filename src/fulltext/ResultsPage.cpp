#include "ResultsPage.h"

#include "dictionary/ArticlePage.h"
#include "dictionary/PageLinks.h"

namespace brev {

QString ComposeResultsPage(const QString& query, qint64 total, const std::vector<ResultLine>& lines)
{
    QString page = HtmlHead() + BlockOpener();
    page += QStringLiteral("<p>Поиск по статьям: <B>%1</B><br><span class=\"zag\">%2</span></p>")
                .arg(query.toHtmlEscaped(),
                    total > 0 ? QStringLiteral("Найдено статей: %1").arg(total) : QStringLiteral("Ничего не найдено."));
    for (size_t i = 0; i < lines.size(); ++i) {
        const ResultLine& line = lines[i];
        // The link looks the word up as the search box holds it, in lower case; the text shown
        // is the headword as the list shows it.
        page += QStringLiteral("<p id=\"r%1\"><a href=\"%2\">%3</a><br>%4</p>")
                    .arg(QString::number(i), LookupLink(line.headword.toLower()).toHtmlEscaped(),
                        line.headword.toHtmlEscaped(), line.snippet.ToHtml());
    }
    const qint64 shown = qint64(lines.size());
    if (total > shown) {
        page
            += QStringLiteral("<p><a href=\"%1\">Показать ещё</a> <span class=\"zag\">(показано %2 из %3)</span></p>")
                   .arg(FullTextMoreLink(query, shown).toHtmlEscaped(), QString::number(shown), QString::number(total));
    }
    page += HtmlTail();
    return page;
}

} // namespace brev
