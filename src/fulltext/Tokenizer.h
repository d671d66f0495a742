#pragma once

#include <QtGlobal>

#include <exception>
#include <functional>
#include <string_view>

struct sqlite3;

namespace brev {

class EntryLengths;

// Where the index writer's tokenizer reads an article too long to be bound whole: while `pieces`
// is set, a document's own text is ignored and `pieces` hands over its plain text piece by piece,
// each ending between words, to the callback (which returns false to stop). What it throws is kept
// in `error` for the writer, since it cannot pass through SQLite. `tokens` counts the tokens
// given for documents, as FTS5 counts a document's length.
struct DocumentSource {
    std::function<void(const std::function<bool(std::string_view)>& piece)> pieces;
    std::exception_ptr error;
    qint64 tokens = 0;
};

// The FTS5 tokenizer "brev": WordStemmer's stems, each at its word's place, for the articles and
// for the queries alike. Returns an SQLite result code. The writer passes its `source`.
int RegisterTokenizer(sqlite3* db, DocumentSource* source = nullptr);

inline constexpr const char* kTokenizerName = "brev";

// The FTS5 function "brev_rank": bm25 as FTS5's own (k1 1.2, b 0.75, lower is better), except
// that a query of one phrase is not weighed by that phrase's rarity (the weight orders nothing
// then), and a common phrase's rarity is estimated from its first few thousand matches. FTS5's
// own counts every match of every phrase first: for a common word, most of the query's time.
// A match's length comes from `lengths` where it has it, else from FTS5.
int RegisterRankFunction(sqlite3* db, EntryLengths* lengths = nullptr);

inline constexpr const char* kRankFunctionName = "brev_rank";

} // namespace brev
