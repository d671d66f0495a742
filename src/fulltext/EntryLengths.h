#pragma once

#include <QtGlobal>

#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace brev {

// How many words each entry's article gave the index, kept beside FTS5's own record of it. bm25
// needs the length of every match it ranks, and FTS5 looks each one up in a b-tree of its own:
// for a word in most articles that was a third of the query. Here the lengths lie in the table
// `lengths`, kLengthsPerChunk of them a row as little-endian 32-bit counts, and a connection
// reads a row once, when a match first falls in it. An index written before the table existed
// has none, and a row that is missing or of another size gives nothing: the caller then asks FTS5.
class EntryLengths {
public:
    // Reads through `db`, which must outlive this object.
    explicit EntryLengths(sqlite3* db);
    ~EntryLengths();
    EntryLengths(const EntryLengths&) = delete;
    EntryLengths& operator=(const EntryLengths&) = delete;

    std::optional<quint32> Of(qint64 entry);

    // Writes the table, entry 0 first; returns an SQLite result code.
    static int Write(sqlite3* db, const std::vector<quint32>& lengths);

private:
    const std::vector<quint32>* Chunk(qint64 chunk);

    sqlite3* db_;
    sqlite3_stmt* read_ = nullptr;
    bool absent_ = false;
    // A chunk that could not be read is kept empty, and not read again.
    std::unordered_map<qint64, std::vector<quint32>> chunks_;
};

inline constexpr qint64 kLengthsPerChunk = 4096;

} // namespace brev
