#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <vector>

namespace brev {

class WordStemmer;

// A term the results are to contain, as its words' stems, for the snippet's highlights.
struct QueryTerm {
    std::vector<std::string> stems;
    bool prefix = false; // the last stem is a prefix
};

// What the reader typed, as an FTS5 query: words (each matched in any of its forms), "a phrase",
// -word or -"a phrase" to exclude, word* for a prefix; every term quoted, so no character the
// reader types is FTS5 syntax. `match` is empty when nothing is left to look for (no word, or
// only words to exclude).
struct FullTextQuery {
    QString match;
    std::vector<QueryTerm> terms;
    // The text without quotes, signs and stars, trimmed: the headword the reader may mean.
    QString plain;
};

FullTextQuery TranslateQuery(QStringView input, WordStemmer& stemmer);

} // namespace brev
