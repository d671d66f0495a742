#pragma once

#include "FullTextIndex.h"
#include "Query.h"
#include "Snippet.h"
#include "Words.h"

#include <QFile>
#include <QString>
#include <QStringView>

#include <vector>

namespace brev {

class Dictionary;

struct FullTextResult {
    qint32 entry;
    double rank; // bm25, lower is better; the entry whose headword the query is comes first
    Snippet snippet;
};

// Full-text search over an open dictionary (word list loaded, article file open) and its index.
// Not for use from two threads at once.
class FullTextSearch {
public:
    // The dictionary's brev.fts beside its other files. Raises what FullTextIndex raises.
    explicit FullTextSearch(Dictionary& dictionary);

    FullTextQuery Translate(QStringView input) { return TranslateQuery(input, stemmer_); }
    // Results from the `offset`th on, best first; the entries whose headword is what the reader
    // typed come before all others. Raises FullTextError, and the store's exceptions for an
    // article it cannot read.
    // `total` gets how many results there are in all when finding these told it (a query with
    // fewer than kRankedMatches matches), else -1: Count says then.
    std::vector<FullTextResult> Find(const FullTextQuery& query, qint64 offset, qint64 limit, qint64* total = nullptr);
    qint64 Count(const FullTextQuery& query) { return index_.Count(query); }

private:
    std::vector<qint32> HeadwordEntries(const FullTextQuery& query) const;
    QString Article(qint32 entry);

    Dictionary& dictionary_;
    FullTextIndex index_;
    WordStemmer stemmer_;
    // Snippets read their articles with pread: a hundred of them through mapped views would cost
    // a hundred unmaps, each a TLB flush on every core.
    QFile articles_;
};

// The folder of a dictionary's files: Root/DictName.
QString DictionaryFolder(const Dictionary& dictionary);

} // namespace brev
