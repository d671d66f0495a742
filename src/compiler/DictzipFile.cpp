#include "DictzipFile.h"

#include "BuildError.h"
#include "InputStream.h"

#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace brev {

namespace {

// The flags of a gzip header (RFC 1952).
constexpr uchar kHeaderCrc = 0x02;
constexpr uchar kExtra = 0x04;
constexpr uchar kName = 0x08;
constexpr uchar kComment = 0x10;
constexpr uchar kReserved = 0xE0;

} // namespace

std::unique_ptr<DictzipFile> DictzipFile::Open(std::unique_ptr<MappedInput>& file, qint64 maxInflated)
{
    const QByteArrayView b = file->Bytes();
    const auto byte = [&](qsizetype at) { return uchar(b[at]); };
    const auto u16 = [&](qsizetype at) { return qsizetype(qFromLittleEndian<quint16>(b.data() + at)); };
    if (!file->IsGzip() || b.size() < 12 || byte(2) != Z_DEFLATED)
        return nullptr;
    const uchar flags = byte(3);
    if ((flags & kExtra) == 0 || (flags & kReserved) != 0)
        return nullptr;
    // The extra field: subfields of two identifying letters, a length and the data. dictzip's
    // "RA" holds a version (1), the chunks' uncompressed length, their count and then the
    // compressed size of each.
    qsizetype at = 12;
    const qsizetype extraEnd = at + u16(10);
    if (extraEnd > b.size())
        return nullptr;
    qsizetype chunkLength = 0;
    std::vector<Chunk> chunks;
    while (extraEnd - at >= 4) {
        const bool table = byte(at) == 'R' && byte(at + 1) == 'A';
        const qsizetype length = u16(at + 2);
        at += 4;
        if (extraEnd - at < length)
            return nullptr;
        if (table && chunks.empty()) {
            if (length < 6 || u16(at) != 1)
                return nullptr;
            chunkLength = u16(at + 2);
            const qsizetype count = u16(at + 4);
            if (chunkLength == 0 || count == 0 || length < 6 + 2 * count)
                return nullptr;
            for (qsizetype k = 0; k < count; ++k)
                chunks.push_back({ 0, u16(at + 6 + 2 * k) });
        }
        at += length;
    }
    if (chunks.empty())
        return nullptr;
    at = extraEnd;
    for (const uchar text : { kName, kComment }) {
        if (flags & text) {
            const qsizetype nul = b.indexOf('\0', at);
            if (nul < 0)
                return nullptr;
            at = nul + 1;
        }
    }
    if (flags & kHeaderCrc)
        at += 2;
    for (Chunk& chunk : chunks) {
        if (chunk.size == 0 || b.size() - at < chunk.size)
            return nullptr;
        chunk.start = at;
        at += chunk.size;
    }
    // The gzip trailer ends the file. dictzip ends the deflate data after the last chunk (a few
    // bytes outside the table), so the last chunk is read up to the trailer.
    if (b.size() - at < 8)
        return nullptr;
    chunks.back().size = b.size() - 8 - chunks.back().start;
    const qint64 count = qint64(chunks.size());
    if ((count - 1) * chunkLength > maxInflated) {
        const QString path = file->Path();
        throw BuildError(QStringLiteral("%1: compressed data inflates to more than %2, the limit for one input")
                             .arg(path, SizeText(maxInflated)));
    }

    std::unique_ptr<DictzipFile> dictzip(new DictzipFile(std::move(file), chunkLength, std::move(chunks)));
    // The length is that of all the chunks but the last, and of the last as it inflates. A last
    // chunk that does not end the data as it should, or a length that the trailer does not give,
    // leaves the file to be inflated whole, which reads or names whatever it holds.
    try {
        dictzip->size_ = (count - 1) * chunkLength + dictzip->ChunkBytes(count - 1).size();
    } catch (const BuildError&) {
        file = std::move(dictzip->file_);
        return nullptr;
    }
    const QByteArrayView bytes = dictzip->file_->Bytes();
    if (qFromLittleEndian<quint32>(bytes.data() + bytes.size() - 4) != quint32(dictzip->size_)) {
        file = std::move(dictzip->file_);
        return nullptr;
    }
    if (dictzip->size_ > maxInflated)
        dictzip->Fail(QStringLiteral("compressed data inflates to more than %1, the limit for one input")
                          .arg(SizeText(maxInflated)));
    return dictzip;
}

DictzipFile::DictzipFile(std::unique_ptr<MappedInput> file, qsizetype chunkLength, std::vector<Chunk> chunks)
    : file_(std::move(file))
    , chunkLength_(chunkLength)
    , chunks_(std::move(chunks))
    , z_(std::make_unique<z_stream>())
{
    // Each chunk is raw deflate data that starts afresh (dictzip flushes fully between them).
    if (inflateInit2(z_.get(), -MAX_WBITS) != Z_OK) {
        z_.reset();
        throw BuildError(QStringLiteral("%1: cannot start decompression").arg(Path()));
    }
}

DictzipFile::~DictzipFile()
{
    if (z_)
        inflateEnd(z_.get());
}

qsizetype DictzipFile::HeldBytes() const
{
    qsizetype held = spanning_.capacity();
    for (const Slot& slot : slots_)
        held += slot.bytes.capacity();
    return held;
}

QByteArrayView DictzipFile::Read(qint64 offset, qsizetype size)
{
    Q_ASSERT(offset >= 0 && size >= 0 && offset + size <= size_);
    if (size == 0)
        return {};
    const qint64 first = offset / chunkLength_;
    const qint64 last = (offset + size - 1) / chunkLength_;
    const qsizetype from = qsizetype(offset - first * chunkLength_);
    if (first == last)
        return ChunkBytes(qsizetype(first)).sliced(from, size);
    if (spanning_.capacity() < size)
        spanning_.reserve(size); // no more than asked for
    spanning_.resize(size);
    qsizetype done = 0;
    for (qint64 i = first; i <= last; ++i) {
        const QByteArrayView bytes = ChunkBytes(qsizetype(i)).sliced(i == first ? from : 0);
        const qsizetype n = qMin(bytes.size(), size - done);
        std::memcpy(spanning_.data() + done, bytes.data(), size_t(n));
        done += n;
    }
    return spanning_;
}

QByteArrayView DictzipFile::ChunkBytes(qsizetype index)
{
    Slot* slot = &slots_[0];
    for (Slot& s : slots_) {
        if (s.chunk == index) {
            s.used = ++clock_;
            return s.bytes;
        }
        if (s.used < slot->used)
            slot = &s;
    }
    // One byte of room past the chunk's length tells a chunk that would inflate to more.
    if (slot->bytes.capacity() < chunkLength_ + 1)
        slot->bytes.reserve(chunkLength_ + 1);
    slot->bytes.resize(chunkLength_ + 1);
    slot->chunk = -1;
    const qsizetype size = InflateChunk(index, slot->bytes.data());
    slot->bytes.resize(size);
    slot->chunk = index;
    slot->used = ++clock_;
    return slot->bytes;
}

qsizetype DictzipFile::InflateChunk(qsizetype index, char* out)
{
    Chunk& chunk = chunks_[size_t(index)];
    const bool last = index + 1 == qsizetype(chunks_.size());
    z_stream& z = *z_;
    inflateReset(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file_->Bytes().data() + chunk.start));
    z.avail_in = uInt(chunk.size);
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = uInt(chunkLength_ + 1);
    const int status = inflate(&z, Z_SYNC_FLUSH);
    const qsizetype size = chunkLength_ + 1 - qsizetype(z.avail_out);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        Fail(QStringLiteral("compressed data is corrupt (%1)")
                 .arg(z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("error %1").arg(status)));
    // Every chunk but the last is as long as the table says, and only the last ends the data.
    if (z.avail_in != 0 || size > chunkLength_ || (status == Z_STREAM_END) != last || (!last && size != chunkLength_))
        Fail(QStringLiteral("compressed data is corrupt (chunk %1 of %2 does not match the table)")
                 .arg(index + 1)
                 .arg(chunks_.size()));
    if (!chunk.inflated) {
        chunk.crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(out), uInt(size)));
        chunk.inflated = true;
    }
    return size;
}

void DictzipFile::Finish()
{
    uLong crc = crc32(0, nullptr, 0);
    const qsizetype count = qsizetype(chunks_.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (!chunks_[size_t(i)].inflated)
            ChunkBytes(i);
        const qint64 length = i + 1 < count ? chunkLength_ : size_ - (count - 1) * qint64(chunkLength_);
        crc = crc32_combine(crc, chunks_[size_t(i)].crc, z_off_t(length));
    }
    const QByteArrayView bytes = file_->Bytes();
    if (quint32(crc) != qFromLittleEndian<quint32>(bytes.data() + bytes.size() - 8))
        Fail(QStringLiteral("compressed data is corrupt (incorrect data check)"));
    file_->CheckIntact();
}

void DictzipFile::Fail(const QString& why) const
{
    // Zeros in place of a file cut short make any damage; name the cause instead.
    file_->CheckIntact();
    throw BuildError(QStringLiteral("%1: %2").arg(Path(), why));
}

} // namespace brev
