#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include "dictionary/MappingGuard.h"

#include <memory>

namespace brev {

// An input file's own bytes, mapped into memory (nothing is copied; read when the file cannot be
// mapped). Only a regular file is opened, since a FIFO or a device would make the build wait
// forever or never end. The mapping reflects the file, so it must not change while the build
// runs; a file cut short under the mapping reads as zeros past its new end (no SIGBUS), and
// CheckIntact says whether that happened. Raises BuildError naming the file.
class MappedInput {
public:
    explicit MappedInput(const QString& path);
    MappedInput(const MappedInput&) = delete;
    MappedInput& operator=(const MappedInput&) = delete;

    const QString& Path() const { return path_; }
    QByteArrayView Bytes() const { return { data_, size_ }; }
    // Whether the bytes are gzip data (.gz, and .dz, which is gzip with a random-access table).
    bool IsGzip() const;
    // Raises BuildError naming the file when it was cut short while its mapped bytes were read.
    void CheckIntact() const;
    // Whether Bytes() is a mapping of the file rather than a copy read into memory.
    bool IsMapped() const { return guard_ != nullptr; }

private:
    QString path_;
    QFile file_;
    std::unique_ptr<MappingGuard> guard_; // over the mapping, while there is one
    QByteArray owned_; // read when the file is not mapped
    const char* data_ = nullptr;
    qsizetype size_ = 0;
};

} // namespace brev
