#pragma once

struct sqlite3;

namespace brev {

// The FTS5 tokenizer "brev": WordStemmer's stems, each at its word's place, for the articles and
// for the queries alike. Returns an SQLite result code.
int RegisterTokenizer(sqlite3* db);

inline constexpr const char* kTokenizerName = "brev";

// The FTS5 function "brev_rank": bm25 as FTS5's own (k1 1.2, b 0.75, lower is better), except
// that a query of one phrase is not weighed by that phrase's rarity (the weight orders nothing
// then), and a common phrase's rarity is estimated from its first few thousand matches. FTS5's
// own counts every match of every phrase first: for a common word, most of the query's time.
int RegisterRankFunction(sqlite3* db);

inline constexpr const char* kRankFunctionName = "brev_rank";

} // namespace brev
