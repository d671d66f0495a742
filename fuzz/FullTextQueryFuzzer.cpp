// The query translation: whatever the reader types, FTS5 gets a query it accepts.
// Input: the query (UTF-8).
#include "FuzzSupport.h"

#include "compiler/DictionaryBuilder.h"
#include "fulltext/FullTextIndex.h"
#include "fulltext/Query.h"
#include "fulltext/Words.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

using namespace brev;

namespace {

// Built on the first call and reused for every later input. The build must happen only once, as
// FreshDir would empty the folder under an open index.
FullTextIndex& Index()
{
    static FullTextIndex* index = [] {
        const QString root = fuzz::FreshDir(QStringLiteral("fts"));
        DictionaryBuilder builder;
        const int source = builder.AddSource(QStringLiteral("words.tsv"), DictionaryBuilder::Unit::Line);
        builder.Add(QStringLiteral("лошадь"), QStringLiteral(" домашнее животное; near body text"), source, 1);
        builder.Add(QStringLiteral("конюх"), QStringLiteral(" ходит за лошадьми AND OR NOT"), source, 2);
        builder.Write(root, {});
        WriteFullTextIndex(root + QStringLiteral("/brev"));
        return new FullTextIndex(root + QStringLiteral("/brev"));
    }();
    return *index;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WordStemmer stemmer;
    const QString input = QString::fromUtf8(QByteArrayView(data, qsizetype(size)));
    const FullTextQuery query = TranslateQuery(input, stemmer);
    // Aborts exactly when there are terms but no match text. Match text without terms passes.
    if (query.match.isEmpty() != query.terms.empty() && !query.terms.empty())
        std::abort();
    // Both ways of running the query are tried, since each hands the match text over by itself. A
    // FullTextError means the translation let through something the index refuses, so it aborts
    // instead of being skipped.
    try {
        Index().Ranked(query, { 0 }, 0, 10);
        Index().Count(query);
    } catch (const FullTextError& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        std::abort();
    }
    return 0;
}
