#pragma once

struct sqlite3;

namespace brev {

// The FTS5 tokenizer "brev": WordStemmer's stems, each at its word's place, for the articles and
// for the queries alike. Returns an SQLite result code.
int RegisterTokenizer(sqlite3* db);

inline constexpr const char* kTokenizerName = "brev";

} // namespace brev
