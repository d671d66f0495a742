/*
 * Builds the page links as strings and takes search links apart again; percent-encoding keeps a
 * "?" inside a query from being read as the start of the from= part.
 */
#include "PageLinks.h"

#include <QUrlQuery>

namespace brev {

namespace {

QString Encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString LookupLink(const QString& word)
{
    return QLatin1String(kLookupScheme) + u':' + Encoded(word);
}

QString FullTextSearchLink(const QString& query)
{
    return QLatin1String(kSearchScheme) + u':' + Encoded(query);
}

QString FullTextMoreLink(const QString& query, qint64 from)
{
    return FullTextSearchLink(query) + QStringLiteral("?from=") + QString::number(from);
}

std::optional<SearchLink> ParseSearchLink(const QUrl& url)
{
    if (url.scheme() != QLatin1String(kSearchScheme))
        return std::nullopt;
    SearchLink link;
    link.query = url.path(QUrl::FullyDecoded);
    if (link.query.trimmed().isEmpty())
        return std::nullopt;
    if (url.hasQuery()) {
        bool numeric = false;
        // A missing or malformed number leaves numeric false, so link.from keeps its 0 and the
        // link still works as a plain search.
        const qint64 from = QUrlQuery(url).queryItemValue(QStringLiteral("from")).toLongLong(&numeric);
        if (numeric && from > 0)
            link.from = from;
    }
    return link;
}

} // namespace brev
