#pragma once

#include "InputLimits.h"
#include "MappedInput.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace brev {

// The bytes of an input file whole, kept for as long as a build needs them: the file mapped into
// memory when it is stored plain (nothing is copied); when it is gzip, its data inflated once
// into an unlinked temporary file in the temporary folder and that mapped, so that they weigh on
// the page cache rather than on the heap. Raises BuildError naming the file, as InputStream does
// (the inflated size is limited alike) and when the temporary file cannot be written. A file cut
// short under the mapping reads as zeros past its new end (no SIGBUS); CheckIntact says whether
// that happened.
class InputBytes {
public:
    explicit InputBytes(const QString& path, qint64 maxInflated = kMaxInflated);
    explicit InputBytes(std::unique_ptr<MappedInput> file, qint64 maxInflated = kMaxInflated);
    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    const QString& Path() const { return path_; }
    QByteArrayView Bytes() const { return { data_, size_ }; }
    // Raises BuildError naming the file when it was cut short while its mapped bytes were read.
    void CheckIntact() const;
    // The bytes before `offset` are not read again: a mapping's pages before it leave the process's
    // memory (the file's stay in the page cache), some megabytes at a time. Bytes read into memory
    // are kept.
    void Passed(qint64 offset);

private:
    QString path_;
    std::unique_ptr<MappedInput> file_; // while the file is plain
    const char* data_ = nullptr;
    qsizetype size_ = 0;
    bool inflatedMap_ = false; // data_ maps the temporary file
    qint64 released_ = 0; // the bytes before this have left the process's memory
};

// The bytes of a small input file in memory, inflated through zlib when they are gzip. Raises
// BuildError naming the file when it cannot be read, its compressed data is corrupt or truncated,
// or it holds more than `limit` bytes.
QByteArray ReadInputFile(const QString& path, qsizetype limit = kMaxArticle);

} // namespace brev
