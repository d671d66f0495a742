#include "InputStream.h"

#include "BuildError.h"
#include "Utf8.h"

#include <zlib.h>

#include <cstring>
#include <memory>

namespace brev {

namespace {

// zlib counts in 32 bits: input and output go to it in pieces no larger than this.
constexpr qsizetype kZlibPiece = qsizetype(1) << 30;

} // namespace

QString SizeText(qint64 bytes)
{
    if (bytes > 0 && bytes % (qint64(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(bytes >> 30);
    if (bytes > 0 && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

InputStream::InputStream(const QString& path, qint64 maxInflated)
    : InputStream(std::make_unique<MappedInput>(path), maxInflated)
{
}

InputStream::InputStream(std::unique_ptr<MappedInput> file, qint64 maxInflated)
    : file_(std::move(file))
    , maxInflated_(maxInflated)
{
    if (!file_->IsGzip())
        return;
    z_ = std::make_unique<z_stream>();
    // 16 + MAX_WBITS: gzip framing only; the .dz random-access table is an ordinary extra field.
    if (inflateInit2(z_.get(), 16 + MAX_WBITS) != Z_OK) {
        z_.reset();
        throw BuildError(QStringLiteral("%1: cannot start decompression").arg(Path()));
    }
}

InputStream::~InputStream()
{
    if (z_)
        inflateEnd(z_.get());
}

void InputStream::Rewind()
{
    fed_ = 0;
    inflated_ = 0;
    ended_ = false;
    failed_ = false;
    if (z_) {
        inflateReset(z_.get());
        z_->avail_in = 0;
    }
}

qsizetype InputStream::Read(char* out, qsizetype size)
{
    if (z_)
        return Inflate(out, size);
    const QByteArrayView bytes = file_->Bytes();
    const qsizetype n = qMin(size, bytes.size() - fed_);
    if (n > 0)
        std::memcpy(out, bytes.data() + fed_, size_t(n));
    fed_ += n;
    return n;
}

qsizetype InputStream::Inflate(char* out, qsizetype size)
{
    const QByteArrayView in = file_->Bytes();
    z_stream& z = *z_;
    qsizetype done = 0;
    while (done < size && !ended_) {
        if (z.avail_in == 0 && fed_ < in.size()) {
            const qsizetype piece = qMin(in.size() - fed_, kZlibPiece);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + fed_));
            z.avail_in = uInt(piece);
            fed_ += piece;
        }
        // One byte past the limit at most, which tells an input at the limit from one beyond it
        // without inflating further.
        const qint64 room = qMin<qint64>(size - done, maxInflated_ - inflated_ + 1);
        z.next_out = reinterpret_cast<Bytef*>(out + done);
        z.avail_out = uInt(qMin<qint64>(room, kZlibPiece));
        const uInt before = z.avail_out;
        const int status = inflate(&z, Z_NO_FLUSH);
        done += qsizetype(before - z.avail_out);
        inflated_ += qint64(before - z.avail_out);
        if (inflated_ > maxInflated_)
            Fail(QStringLiteral("compressed data inflates to more than %1, the limit for one input")
                     .arg(SizeText(maxInflated_)));
        if (status == Z_STREAM_END) {
            // Concatenated gzip members make one stream, as gzip itself reads them.
            const qsizetype rest = qsizetype(z.avail_in) + (in.size() - fed_);
            const auto* next = reinterpret_cast<const uchar*>(z.next_in);
            if (rest < 2 || next[0] != 0x1F || next[1] != 0x8B) {
                ended_ = true; // trailing bytes after the last member are ignored, as gzip does
                break;
            }
            inflateReset(&z);
            continue;
        }
        if (status == Z_BUF_ERROR && z.avail_in == 0 && fed_ == in.size())
            Fail(QStringLiteral("compressed data is truncated"));
        if (status != Z_OK && status != Z_BUF_ERROR)
            Fail(QStringLiteral("compressed data is corrupt (%1)")
                     .arg(z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("error %1").arg(status)));
    }
    return done;
}

void InputStream::Fail(const QString& why)
{
    failed_ = true;
    // Zeros in place of a file cut short make any damage; name the cause instead.
    CheckIntact();
    throw BuildError(QStringLiteral("%1: %2").arg(Path(), why));
}

qint64 FirstBadUtf8Line(InputStream& input, qint64 firstLine)
{
    // The text in pieces, each checked up to the start of a sequence it cuts, which opens the
    // next piece. Valid text splits only between sequences, and pieces of valid text make valid
    // text, so the pieces are valid exactly when the whole is.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    qsizetype kept = 0;
    qint64 line = firstLine;
    for (;;) {
        const qsizetype got = input.Read(buffer.get() + kept, kPiece - kept);
        const qsizetype size = kept + got;
        const bool last = size < kPiece;
        const QByteArrayView piece(buffer.get(), size);
        const qsizetype whole = last ? size : Utf8::CompletePrefix(piece);
        const qsizetype bad = Utf8::FirstBad(piece.first(whole));
        if (bad >= 0)
            return line + piece.first(bad).count('\n');
        if (last)
            return -1;
        line += piece.first(whole).count('\n');
        kept = size - whole;
        std::memmove(buffer.get(), buffer.get() + whole, size_t(kept));
    }
}

} // namespace brev
