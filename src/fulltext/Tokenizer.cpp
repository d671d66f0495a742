#include "Tokenizer.h"

#include "Words.h"

#include <sqlite3.h>

#include <new>

namespace brev {

namespace {

int Create(void*, const char**, int, Fts5Tokenizer** out)
{
    try {
        *out = reinterpret_cast<Fts5Tokenizer*>(new WordStemmer);
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

void Delete(Fts5Tokenizer* tokenizer)
{
    delete reinterpret_cast<WordStemmer*>(tokenizer);
}

int Tokenize(Fts5Tokenizer* tokenizer, void* context, int, const char* text, int length,
    int (*token)(void*, int, const char*, int, int, int))
{
    int rc = SQLITE_OK;
    try {
        reinterpret_cast<WordStemmer*>(tokenizer)->Split(
            std::string_view(text, size_t(length > 0 ? length : 0)), [&](std::string_view stem, int begin, int end) {
                rc = token(context, 0, stem.data(), int(stem.size()), begin, end);
                return rc == SQLITE_OK;
            });
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    return rc;
}

// The address of FTS5's API, asked for as its documentation says: SELECT fts5(?1) with a pointer.
fts5_api* Fts5Api(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api;
}

} // namespace

int RegisterTokenizer(sqlite3* db)
{
    fts5_api* api = Fts5Api(db);
    if (!api || api->iVersion < 2)
        return SQLITE_ERROR;
    fts5_tokenizer tokenizer { Create, Delete, Tokenize };
    return api->xCreateTokenizer(api, kTokenizerName, nullptr, &tokenizer, nullptr);
}

} // namespace brev
