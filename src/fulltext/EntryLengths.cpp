/*
 * Stores word counts per entry in blobs of many counts each and looks them up through an in-memory
 * cache. Write creates and fills the table; later Of maps an entry to a chunk and a position in
 * it, and Chunk loads that row through one reused statement. Cached rows stay for the life of the
 * object, so a row changed after it was read goes unnoticed.
 */
#include "EntryLengths.h"

#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>

namespace brev {

EntryLengths::EntryLengths(sqlite3* db)
    : db_(db)
{
}

EntryLengths::~EntryLengths()
{
    sqlite3_finalize(read_);
}

// Null means the table cannot be queried; an empty vector means that this one row gave nothing.
// The pointer stays valid while further chunks load, since unordered_map does not move its
// elements on a rehash.
const std::vector<quint32>* EntryLengths::Chunk(qint64 chunk)
{
    if (const auto known = chunks_.find(chunk); known != chunks_.end())
        return &known->second;
    if (absent_)
        return nullptr;
    // Made on first use: an index without the table says so here, once.
    if (!read_
        && sqlite3_prepare_v2(db_, "SELECT counts FROM lengths WHERE chunk = ?1", -1, &read_, nullptr) != SQLITE_OK) {
        read_ = nullptr;
        absent_ = true;
        return nullptr;
    }
    std::vector<quint32>& counts = chunks_[chunk];
    sqlite3_bind_int64(read_, 1, chunk);
    if (sqlite3_step(read_) == SQLITE_ROW) {
        const auto* bytes = static_cast<const uchar*>(sqlite3_column_blob(read_, 0));
        const int size = sqlite3_column_bytes(read_, 0);
        // Every chunk but the last is whole; the last holds what is left, and none is longer.
        if (bytes && size > 0 && size % 4 == 0 && size <= kLengthsPerChunk * 4) {
            counts.resize(size_t(size / 4));
            for (size_t i = 0; i < counts.size(); ++i)
                counts[i] = qFromLittleEndian<quint32>(bytes + 4 * i);
        }
    }
    // The blob pointer is invalid from here on, so the copy comes first; without the reset the
    // next bind would fail.
    sqlite3_reset(read_);
    return &counts;
}

std::optional<quint32> EntryLengths::Of(qint64 entry)
{
    if (entry < 0)
        return std::nullopt;
    const std::vector<quint32>* counts = Chunk(entry / kLengthsPerChunk);
    // With 4096 counts a chunk, entry 10000 is position 1808 of chunk 2.
    const auto at = size_t(entry % kLengthsPerChunk);
    if (!counts || at >= counts->size())
        return std::nullopt;
    return (*counts)[at];
}

int EntryLengths::Write(sqlite3* db, const std::vector<quint32>& lengths)
{
    int rc
        = sqlite3_exec(db, "CREATE TABLE lengths(chunk INTEGER PRIMARY KEY, counts BLOB)", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_stmt* insert = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO lengths(chunk, counts) VALUES(?1, ?2)", -1, &insert, nullptr);
    QByteArray bytes;
    for (size_t from = 0; rc == SQLITE_OK && from < lengths.size(); from += size_t(kLengthsPerChunk)) {
        const size_t count = std::min(lengths.size() - from, size_t(kLengthsPerChunk));
        bytes.resize(qsizetype(count) * 4);
        for (size_t i = 0; i < count; ++i)
            qToLittleEndian<quint32>(lengths[from + i], bytes.data() + 4 * i);
        sqlite3_bind_int64(insert, 1, qint64(from) / kLengthsPerChunk);
        // Bound without a copy: bytes must stay untouched until the step has run.
        sqlite3_bind_blob(insert, 2, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return rc;
}

} // namespace brev
