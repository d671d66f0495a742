/*
 * Plugs the stemmer and a ranking function into SQLite's FTS5 through C callbacks. Tokenize
 * reports the stems of a document or a query with their byte ranges, taking a long document piece
 * by piece from the DocumentSource. Rank scores one matching row at a time: its first call in a
 * query has MakeRankData work out the phrase weights and leave them with FTS5, where later calls
 * find them. The DocumentSource and EntryLengths given at registration stay the caller's and must
 * outlive their use by the connection.
 */
#include "Tokenizer.h"

#include "EntryLengths.h"
#include "Words.h"

#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace brev {

namespace {

// One per tokenizer FTS5 creates, each with its own stemmer; `source` is shared between them and
// not owned.
struct Instance {
    WordStemmer stemmer;
    DocumentSource* source = nullptr;
};

int Create(void* source, const char**, int, Fts5Tokenizer** out)
{
    try {
        auto* instance = new Instance;
        instance->source = static_cast<DocumentSource*>(source);
        *out = reinterpret_cast<Fts5Tokenizer*>(instance);
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

void Delete(Fts5Tokenizer* tokenizer)
{
    delete reinterpret_cast<Instance*>(tokenizer);
}

int Tokenize(Fts5Tokenizer* tokenizer, void* context, int flags, const char* text, int length,
    int (*token)(void*, int, const char*, int, int, int))
{
    auto* instance = reinterpret_cast<Instance*>(tokenizer);
    DocumentSource* source = instance->source;
    const bool document = (flags & FTS5_TOKENIZE_DOCUMENT) != 0;
    int rc = SQLITE_OK;
    // Offsets count from the start of the whole text; FTS5 keeps them only for its own highlighting,
    // which a table without content never does, so past int's range they stay at its end.
    qint64 offset = 0;
    // Takes one piece. The stemmer counts from the piece's start, so `offset` moves the positions
    // on: after a first piece of 10 bytes, a word at 3 in the second is reported at 13. A code
    // other than SQLITE_OK from FTS5 stops the stemmer, and the false returned tells `pieces` to
    // stop too.
    const auto split = [&](std::string_view utf8) {
        instance->stemmer.Split(utf8, [&](std::string_view stem, int begin, int end) {
            const auto at = [&](int i) { return int(std::min<qint64>(offset + i, std::numeric_limits<int>::max())); };
            rc = token(context, 0, stem.data(), int(stem.size()), at(begin), at(end));
            // Only tokens FTS5 accepted are counted, and those of queries are not. This only adds,
            // so a count for one document needs a reset or a difference taken by the caller.
            if (rc == SQLITE_OK && source && document)
                ++source->tokens;
            return rc == SQLITE_OK;
        });
        offset += qint64(utf8.size());
        return rc == SQLITE_OK;
    };
    try {
        if (source && source->pieces && document)
            source->pieces(split);
        else
            split(std::string_view(text, size_t(length > 0 ? length : 0)));
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    } catch (...) {
        // The caller gets only SQLITE_ERROR through SQLite; the exception itself waits in `error`.
        // A failed allocation is told by its code alone.
        if (source)
            source->error = std::current_exception();
        return SQLITE_ERROR;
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
    // The fts5() function writes the API's address through this pointer when the statement is
    // stepped. If it does not, `api` stays null, which both register functions check.
    sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api;
}

// Kept by FTS5 for the length of one query. The weights hold for all its rows, while `frequencies`
// is working space that Rank refills for each row.
struct RankData {
    double averageLength = 1;
    std::vector<double> weights; // idf of each phrase
    std::vector<double> frequencies;
};

// A phrase's matches are spread over the entries about evenly (they are in headword order, not
// grouped by subject), so past this many of them the count is estimated from how far into the
// entries they reach rather than read to the end.
constexpr qint64 kCountedMatches = 4000;

struct PhraseCount {
    qint64 hits = 0;
    qint64 lastRow = 0;
};

int CountRow(const Fts5ExtensionApi* api, Fts5Context* fts, void* counting)
{
    auto* count = static_cast<PhraseCount*>(counting);
    count->lastRow = api->xRowid(fts);
    // SQLITE_DONE ends xQueryPhrase early without making it an error, so the count stops at
    // exactly kCountedMatches.
    return ++count->hits < kCountedMatches ? SQLITE_OK : SQLITE_DONE;
}

int MakeRankData(const Fts5ExtensionApi* api, Fts5Context* fts, RankData** out)
{
    auto data = std::make_unique<RankData>();
    const int phrases = api->xPhraseCount(fts);
    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK)
        return rc;
    // Never zero, as Rank divides by it.
    data->averageLength = rows > 0 && tokens > 0 ? double(tokens) / double(rows) : 1.0;
    data->weights.assign(size_t(phrases), 1.0);
    data->frequencies.assign(size_t(phrases), 0.0);
    // A single phrase keeps the weight 1 set above, and none of its matches are read here.
    if (phrases > 1) {
        for (int i = 0; i < phrases; ++i) {
            PhraseCount count;
            rc = api->xQueryPhrase(fts, i, &count, CountRow);
            if (rc != SQLITE_OK)
                return rc;
            double hits = double(count.hits);
            // If the 4000th match is at row 19999 of 100000, the matches fill a fifth of the rows,
            // so 4000 * 100000 / 20000 = 20000 are assumed. This relies on rowids that run from
            // about 0 without large gaps.
            if (count.hits >= kCountedMatches && count.lastRow >= 0)
                hits = std::min(double(rows), hits * double(rows) / double(count.lastRow + 1));
            const double idf = std::log((double(rows) - hits + 0.5) / (hits + 0.5));
            // A phrase in more than half of the rows has a logarithm below zero: 6 hits in 10 rows
            // give log(4.5 / 6.5). The tiny positive weight keeps a further match from making the
            // score worse.
            data->weights[size_t(i)] = idf > 0 ? idf : 1e-6;
        }
    }
    // FTS5 owns it from here on, and frees it even when it cannot keep it.
    RankData* kept = data.release();
    rc = api->xSetAuxdata(fts, kept, [](void* p) { delete static_cast<RankData*>(p); });
    // Handed out only on success, since after a failure the data is already freed.
    if (rc == SQLITE_OK)
        *out = kept;
    return rc;
}

void Rank(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* result, int, sqlite3_value**)
{
    constexpr double k1 = 1.2;
    constexpr double b = 0.75;
    auto* data = static_cast<RankData*>(api->xGetAuxdata(fts, 0));
    int rc = SQLITE_OK;
    try {
        if (!data)
            rc = MakeRankData(api, fts, &data);
    } catch (const std::bad_alloc&) {
        rc = SQLITE_NOMEM;
    }
    int instances = 0;
    if (rc == SQLITE_OK)
        rc = api->xInstCount(fts, &instances);
    // The data is shared by the query's rows, so the last row's counts have to go first.
    if (rc == SQLITE_OK)
        std::fill(data->frequencies.begin(), data->frequencies.end(), 0.0);
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0;
        int column = 0;
        int offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK && phrase >= 0 && size_t(phrase) < data->frequencies.size())
            data->frequencies[size_t(phrase)] += 1;
    }
    // The lengths beside the index spare FTS5's look-up of each one.
    int length = 0;
    std::optional<quint32> kept;
    if (auto* lengths = static_cast<EntryLengths*>(api->xUserData(fts)); lengths && rc == SQLITE_OK)
        kept = lengths->Of(api->xRowid(fts));
    // Where there is no kept length, FTS5 is asked for the row's size over all columns (-1).
    if (kept)
        length = int(std::min<quint32>(*kept, quint32(std::numeric_limits<int>::max())));
    else if (rc == SQLITE_OK)
        rc = api->xColumnSize(fts, -1, &length);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(result, rc);
        return;
    }
    double score = 0;
    for (size_t i = 0; i < data->frequencies.size(); ++i) {
        const double f = data->frequencies[i];
        // For two matches in an entry of average length the weight is multiplied by 4.4 / 3.2 =
        // 1.375; in one twice as long, by 4.4 / 4.1, about 1.07.
        score += data->weights[i] * (f * (k1 + 1)) / (f + k1 * (1 - b + b * double(length) / data->averageLength));
    }
    // Negated, so that sorting in ascending order puts the best match first.
    sqlite3_result_double(result, -score);
}

} // namespace

int RegisterRankFunction(sqlite3* db, EntryLengths* lengths)
{
    fts5_api* api = Fts5Api(db);
    if (!api || api->iVersion < 2)
        return SQLITE_ERROR;
    // `lengths` comes back to Rank through xUserData and may be null. No destructor is given, so
    // FTS5 does not free it.
    return api->xCreateFunction(api, kRankFunctionName, lengths, Rank, nullptr);
}

// The tokenizer has to be registered on each connection that uses a table built with it, as FTS5
// looks it up by name there.
int RegisterTokenizer(sqlite3* db, DocumentSource* source)
{
    fts5_api* api = Fts5Api(db);
    if (!api || api->iVersion < 2)
        return SQLITE_ERROR;
    fts5_tokenizer tokenizer { Create, Delete, Tokenize };
    return api->xCreateTokenizer(api, kTokenizerName, source, &tokenizer, nullptr);
}

} // namespace brev
