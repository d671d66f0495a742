#pragma once

#include "InputLimits.h"
#include "MappedInput.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <vector>

struct z_stream_s;

namespace brev {

// A dictzip file (.dict.dz) read at any offset: gzip whose header's extra field "RA" holds the
// uncompressed length of a chunk and the compressed size of every chunk, each compressed on its
// own. Only the chunks that a read needs are inflated, and the last few are kept; the whole is
// never held. Finish inflates the chunks no read needed and compares the data with the gzip
// trailer's checksum and length, so damage is found as when the whole file is inflated.
class DictzipFile {
public:
    // The chunks kept for the next reads: a read of an article and of the next one mostly needs
    // the same chunks.
    static constexpr int kCachedChunks = 8;

    // The file's chunk table, or null when it has none this reader can use (plain gzip, or a table
    // that does not match the file: a truncated file, several members, a last chunk that does not
    // end the data, a length the trailer does not give); the file is then left to be inflated
    // whole, which names the damage as it always has. Raises BuildError naming the file when the
    // table says the data would inflate to more than `maxInflated` bytes.
    static std::unique_ptr<DictzipFile> Open(std::unique_ptr<MappedInput>& file, qint64 maxInflated = kMaxInflated);
    ~DictzipFile();
    DictzipFile(const DictzipFile&) = delete;
    DictzipFile& operator=(const DictzipFile&) = delete;

    const QString& Path() const { return file_->Path(); }
    qint64 Size() const { return size_; }
    // `size` bytes at `offset`, which lie within Size(); at hand until the next read. Raises
    // BuildError naming the file when a chunk they need is damaged.
    QByteArrayView Read(qint64 offset, qsizetype size);
    // Raises BuildError naming the file when a chunk or the whole data is damaged.
    void Finish();
    // What the reader holds beyond the file's mapping, in bytes: the kept chunks and the last read
    // that spanned several.
    qsizetype HeldBytes() const;

private:
    struct Chunk {
        qsizetype start; // in the file
        qsizetype size; // the last one's runs up to the trailer
        quint32 crc = 0;
        bool inflated = false; // crc is known
    };
    struct Slot {
        qint64 chunk = -1;
        quint64 used = 0;
        QByteArray bytes;
    };

    DictzipFile(std::unique_ptr<MappedInput> file, qsizetype chunkLength, std::vector<Chunk> chunks);
    QByteArrayView ChunkBytes(qsizetype index);
    qsizetype InflateChunk(qsizetype index, char* out);
    [[noreturn]] void Fail(const QString& why) const;

    std::unique_ptr<MappedInput> file_;
    qsizetype chunkLength_;
    std::vector<Chunk> chunks_;
    qint64 size_ = 0;
    std::unique_ptr<z_stream_s> z_;
    Slot slots_[kCachedChunks];
    quint64 clock_ = 0;
    QByteArray spanning_; // a read over several chunks
};

} // namespace brev
