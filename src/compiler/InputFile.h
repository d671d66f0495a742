#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include "dictionary/MappingGuard.h"

#include <memory>

namespace brev {

// The bytes of an input file, kept for as long as a build needs them: the file mapped into memory
// when it is stored plain (nothing is copied), its inflated data when it is gzip. Raises
// BuildError as ReadInputFile does. The mapping reflects the file, so it must not change while
// the build runs; a build that notices a change stops with an error. A file cut short under the
// mapping reads as zeros past its new end (no SIGBUS); CheckIntact says whether that happened.
class InputBytes {
public:
    explicit InputBytes(const QString& path);
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    const QString& Path() const { return path_; }
    QByteArrayView Bytes() const { return { data_, size_ }; }
    // Raises BuildError naming the file when it was cut short while its mapped bytes were read.
    void CheckIntact() const;

private:
    QString path_;
    QFile file_;
    std::unique_ptr<MappingGuard> guard_; // over the mapping, while there is one
    QByteArray owned_; // read or inflated when the file is not mapped
    const char* data_ = nullptr;
    qsizetype size_ = 0;
};

// The bytes of an input file, inflated through zlib when they are gzip data (.gz, and .dz, which
// is gzip with a random-access table in its extra field). Raises BuildError naming the file when
// it cannot be read or its compressed data is corrupt or truncated.
QByteArray ReadInputFile(const QString& path);

} // namespace brev
