/*
 * Builds the HTML of a results page from lines already found: the query and the count, a paragraph
 * for each line, then the link for more. FoundText and ShownText word the two counts apart from
 * the page, so that the same wording can replace them in place once the count is known.
 */
#include "ResultsPage.h"

#include "dictionary/ArticlePage.h"
#include "dictionary/PageLinks.h"

namespace brev {

QString FoundText(qint64 total, bool counted)
{
    // Here `total` is only a lower bound.
    if (!counted)
        return QStringLiteral("Найдено статей: больше %1").arg(total);
    return total > 0 ? QStringLiteral("Найдено статей: %1").arg(total) : QStringLiteral("Ничего не найдено.");
}

QString ShownText(qint64 shown, qint64 total, bool counted)
{
    return counted ? QStringLiteral("(показано %1 из %2)").arg(shown).arg(total)
                   : QStringLiteral("(показано %1 из более чем %2)").arg(shown).arg(total);
}

QString ComposeResultsPage(const QString& query, qint64 total, const std::vector<ResultLine>& lines, bool counted)
{
    QString page = HtmlHead() + BlockOpener();
    // One arg call fills all the places at once, so a %2 in the query is not taken for a place.
    // The same holds for headwords and snippets below.
    page += QStringLiteral("<p>Поиск по статьям: <B>%1</B><br><span class=\"zag\" id=\"%3\">%2</span></p>")
                .arg(query.toHtmlEscaped(), FoundText(total, counted), QLatin1String(kFoundId));
    for (size_t i = 0; i < lines.size(); ++i) {
        const ResultLine& line = lines[i];
        // The link looks the word up as the search box holds it, in lower case; the text shown
        // is the headword as the list shows it.
        page += QStringLiteral("<p id=\"r%1\"><a href=\"%2\">%3</a><br>%4</p>")
                    .arg(QString::number(i), LookupLink(line.headword.toLower()).toHtmlEscaped(),
                        line.headword.toHtmlEscaped(), line.snippet.ToHtml());
    }
    const qint64 shown = qint64(lines.size());
    // An uncounted page gets the link even when `total` equals the lines shown. Counted, 100 lines
    // of 250 get it and 100 of 100 do not.
    if (total > shown || !counted) {
        page += QStringLiteral("<p><a href=\"%1\">Показать ещё</a> <span class=\"zag\" id=\"%3\">%2</span></p>")
                    .arg(FullTextMoreLink(query, shown).toHtmlEscaped(), ShownText(shown, total, counted),
                        QLatin1String(kShownId));
    }
    page += HtmlTail();
    return page;
}

} // namespace brev
