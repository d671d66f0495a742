#pragma once

#include "InputLimits.h"
#include "MappedInput.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

struct z_stream_s;

namespace brev {

// An input file read front to back: its mapped bytes when it is stored plain, its gzip data
// inflated piece by piece into the reader's own buffer when it is compressed, so that no more of
// it is held than the reader holds. Concatenated gzip members read as one stream, and bytes after
// the last member are ignored, as gzip reads them. Raises BuildError naming the file when it
// cannot be read, its compressed data is corrupt or truncated, or it inflates to more than
// `maxInflated` bytes.
class InputStream {
public:
    explicit InputStream(const QString& path, qint64 maxInflated = kMaxInflated);
    explicit InputStream(std::unique_ptr<MappedInput> file, qint64 maxInflated = kMaxInflated);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    const QString& Path() const { return file_->Path(); }
    bool Compressed() const { return z_ != nullptr; }
    // The whole input, mapped, when it is not compressed; empty when it is.
    QByteArrayView Plain() const { return Compressed() ? QByteArrayView() : file_->Bytes(); }

    // Puts up to `size` next bytes at `out` and returns how many: fewer only at the end.
    qsizetype Read(char* out, qsizetype size);
    // Back to the first byte.
    void Rewind();

    // Raises BuildError naming the file when it was cut short while it was read.
    void CheckIntact() const { file_->CheckIntact(); }
    // Whether a read raised BuildError for the compressed data or its size.
    bool Failed() const { return failed_; }

private:
    qsizetype Inflate(char* out, qsizetype size);
    [[noreturn]] void Fail(const QString& why);

    std::unique_ptr<MappedInput> file_;
    qint64 maxInflated_;
    std::unique_ptr<z_stream_s> z_; // while the input is gzip
    qsizetype fed_ = 0; // bytes of the file given to zlib, or read when it is plain
    qint64 inflated_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// "4 GiB", "1 MiB" or "100 bytes": a limit as messages give it.
QString SizeText(qint64 bytes);

// Reads the rest of the input and returns the number of the line (the current one is `firstLine`)
// of the first sequence that is not UTF-8, or -1 when there is none; the lines are those of
// Utf8::Check, which it matches as if the whole text were checked at once.
qint64 FirstBadUtf8Line(InputStream& input, qint64 firstLine = 1);

} // namespace brev
