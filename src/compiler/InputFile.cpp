#include "InputFile.h"

#include "BuildError.h"

#include "dictionary/RegularFile.h"

#include <QFile>

#include <zlib.h>

#include <limits>
#include <unistd.h>

namespace brev {

namespace {

bool IsGzip(QByteArrayView bytes)
{
    return bytes.size() >= 2 && uchar(bytes[0]) == 0x1F && uchar(bytes[1]) == 0x8B;
}

QByteArray Inflate(QByteArrayView in, const QString& path)
{
    z_stream z {};
    // 16 + MAX_WBITS: gzip framing only; the .dz random-access table is an ordinary extra field.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        throw BuildError(QStringLiteral("%1: cannot start decompression").arg(path));
    QByteArray out;
    out.reserve(qMin<qsizetype>(in.size() * 4, qsizetype(1) << 30));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    qsizetype consumed = 0;
    int status = Z_OK;
    char buffer[1 << 16];
    for (;;) {
        // zlib counts in 32 bits; feed the input in pieces.
        if (z.avail_in == 0 && consumed < in.size()) {
            const qsizetype piece = qMin<qsizetype>(in.size() - consumed, qsizetype(1) << 30);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData() + consumed));
            z.avail_in = uInt(piece);
            consumed += piece;
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        if (status == Z_STREAM_END) {
            // Concatenated gzip members make one stream, as gzip itself reads them.
            if (z.avail_in == 0 && consumed == in.size())
                break;
            const qsizetype rest = qsizetype(z.avail_in) + (in.size() - consumed);
            const char* next = reinterpret_cast<const char*>(z.next_in);
            if (rest < 2 || uchar(next[0]) != 0x1F || uchar(next[1]) != 0x8B)
                break; // trailing bytes after the last member are ignored, as gzip does
            inflateReset(&z);
            continue;
        }
        if (status == Z_BUF_ERROR && z.avail_in == 0 && consumed == in.size()) {
            inflateEnd(&z);
            throw BuildError(QStringLiteral("%1: compressed data is truncated").arg(path));
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            const QString why = z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("error %1").arg(status);
            inflateEnd(&z);
            throw BuildError(QStringLiteral("%1: compressed data is corrupt (%2)").arg(path, why));
        }
    }
    inflateEnd(&z);
    return out;
}

// Opens an input for reading; only a regular file will do, since a FIFO or a device would make
// the build wait forever or never end.
void OpenInput(QFile& file, const QString& path)
{
    const RegularFile regular = OpenRegularFile(path);
    if (regular.fd < 0 && regular.error == 0)
        throw BuildError(QStringLiteral("%1: cannot open: not a regular file").arg(path));
    if (regular.fd < 0)
        throw BuildError(QStringLiteral("%1: cannot open: %2").arg(path, regular.ErrorText()));
    if (!file.open(regular.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(regular.fd);
        throw BuildError(QStringLiteral("%1: cannot open: %2").arg(path, file.errorString()));
    }
}

} // namespace

InputBytes::InputBytes(const QString& path)
    : path_(path)
    , file_(path)
{
    OpenInput(file_, path);
    // Empty files are read as a stream; a mapping needs bytes.
    const qint64 size = file_.isSequential() ? 0 : file_.size();
    if (size > 0 && size <= std::numeric_limits<qsizetype>::max()) {
        if (uchar* map = file_.map(0, size)) {
            data_ = reinterpret_cast<const char*>(map);
            size_ = qsizetype(size);
            guard_ = std::make_unique<MappingGuard>(data_, size_t(size_));
        }
    }
    if (!data_) {
        owned_ = file_.readAll();
        if (file_.error() != QFileDevice::NoError)
            throw BuildError(QStringLiteral("%1: cannot read: %2").arg(path, file_.errorString()));
        data_ = owned_.constData();
        size_ = owned_.size();
    }
    if (IsGzip(Bytes())) {
        QByteArray inflated;
        try {
            inflated = Inflate(Bytes(), path);
        } catch (const BuildError&) {
            CheckIntact();
            throw;
        }
        CheckIntact();
        guard_.reset();
        file_.close(); // drops the mapping
        owned_ = std::move(inflated);
        data_ = owned_.constData();
        size_ = owned_.size();
    }
}

void InputBytes::CheckIntact() const
{
    if (guard_ && guard_->Faulted())
        throw BuildError(QStringLiteral("%1: the file was cut short while it was read").arg(path_));
}

QByteArray ReadInputFile(const QString& path)
{
    QFile file;
    OpenInput(file, path);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw BuildError(QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()));
    if (IsGzip(bytes))
        return Inflate(bytes, path);
    return bytes;
}

} // namespace brev
