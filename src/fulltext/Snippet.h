#pragma once

#include "Query.h"

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace brev {

class WordStemmer;

// A short piece of an article's plain text around the words a query matched, on one line.
struct Snippet {
    QString text;
    // Where the matched words lie in `text`: start and length, in order.
    std::vector<std::pair<qsizetype, qsizetype>> marks;

    // The text escaped for HTML, each matched word in <b>.
    QString ToHtml() const;
};

// The `words` words of `plain` that hold the most words of the query's terms (the first such
// stretch), with "…" where the text goes on. A word matches when its stem is one of the terms'
// stems, or begins with the stem a prefix term ends with.
Snippet MakeSnippet(QStringView plain, const std::vector<QueryTerm>& terms, WordStemmer& stemmer, int words = 24);

} // namespace brev
