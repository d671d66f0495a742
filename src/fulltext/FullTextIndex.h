#pragma once

#include "dictionary/Exceptions.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace brev {

class EntryLengths;
struct FullTextQuery;

// The full-text index cannot be used: missing, damaged, foreign, of a newer format, or built from
// other dictionary files. The message says which, and what to do.
class FullTextError : public Exception {
public:
    using Exception::Exception;
};
class FullTextMissing : public FullTextError {
public:
    using FullTextError::FullTextError;
};
class FullTextStale : public FullTextError {
public:
    using FullTextError::FullTextError;
};
class FullTextCancelled : public FullTextError {
public:
    using FullTextError::FullTextError;
};

inline constexpr const char* kFullTextFileName = "brev.fts";

// Called now and then with the entries indexed so far and their number; returning false cancels.
using IndexProgress = std::function<bool(qint64 done, qint64 total)>;

// Indexes the articles of the dictionary in `folder` (its brev.ogl and brev.uvs) into
// folder/brev.fts. The index is written to a temporary file beside it and renamed into place once
// complete and on disk, so a failed, cancelled or killed run leaves the earlier index, or none,
// and no partial one. Raises FullTextCancelled when `progress` says so, FullTextError when the
// folder cannot be written, and the store's exceptions for dictionary files it cannot read.
void WriteFullTextIndex(const QString& folder, const IndexProgress& progress = {});

struct FullTextHit {
    qint32 entry;
    double rank; // bm25: lower is better
};

// An index opened for reading. Every SQLite failure becomes a FullTextError.
class FullTextIndex {
public:
    // Opens folder/brev.fts and checks that it is ours, of a format this version reads, and built
    // from the dictionary files now in `folder`. Raises FullTextMissing, FullTextStale or
    // FullTextError.
    explicit FullTextIndex(const QString& folder);
    ~FullTextIndex();
    FullTextIndex(const FullTextIndex&) = delete;
    FullTextIndex& operator=(const FullTextIndex&) = delete;

    // The matching entries among `entries`, best first.
    std::vector<FullTextHit> Among(const FullTextQuery& query, const std::vector<qint32>& entries);
    // The matches other than `except`, best first, from the `offset`th on: the first
    // kRankedMatches ranked, then the others in entry order. `matches` gets how many matches
    // there are besides `except` when that came out on the way (fewer than kRankedMatches),
    // else -1.
    std::vector<FullTextHit> Ranked(const FullTextQuery& query, const std::vector<qint32>& except, qint64 offset,
        qint64 limit, qint64* matches = nullptr);
    qint64 Count(const FullTextQuery& query);

private:
    void Open(const QString& folder);
    std::vector<FullTextHit> Hits(const QString& sql, const FullTextQuery& query);
    [[noreturn]] void Fail() const;

    QString path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<EntryLengths> lengths_;
};

// How many matches (the first in entry order) a query ranks by bm25; the rest follow them unranked.
inline constexpr qint64 kRankedMatches = 5000;

// The current format of brev.fts; an index of a higher one is refused.
inline constexpr int kFullTextFormatVersion = 1;

} // namespace brev
