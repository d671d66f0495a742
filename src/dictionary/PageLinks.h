#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace brev {

// The links a page of the viewer may hold besides web links. The article view follows neither
// itself: it hands them to the window.
//
// brev-lookup:WORD   looks WORD up as a double-clicked word (the builder's cross-references).
// brev-search:QUERY  searches the articles' text for QUERY.
// brev-search:QUERY?from=N   the same search, its results from the Nth on added to those shown.
// The word and the query are percent-encoded as UTF-8, every character but A-Z a-z 0-9 - . _ ~.
inline constexpr char kLookupScheme[] = "brev-lookup";
inline constexpr char kSearchScheme[] = "brev-search";

QString LookupLink(const QString& word);
// For a page that offers to search the articles for a word, such as the page of a miss.
QString FullTextSearchLink(const QString& query);
QString FullTextMoreLink(const QString& query, qint64 from);

struct SearchLink {
    QString query;
    qint64 from = 0;
};
// The search a brev-search link asks for; none for any other address, or one with no query.
std::optional<SearchLink> ParseSearchLink(const QUrl& url);

} // namespace brev
