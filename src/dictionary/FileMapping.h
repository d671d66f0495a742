#pragma once

#include <QString>

#include <cstddef>
#include <memory>

namespace brev {

// Read-only file mapping, the operations the article reader needs and nothing more.
// The reader's arithmetic is independent of this interface, so tests can put a recording
// stand-in with any granularity in its place.
class FileMapping {
public:
    virtual ~FileMapping() = default;

    // Every view starts at a multiple of this.
    virtual qint64 Granularity() const = 0;
    enum class OpenResult { Ok, CannotOpen, CannotMap };
    // Opens the file for reading and creates a mapping of the whole of it: CannotOpen when the
    // file cannot be opened (missing, a folder, no access), CannotMap when it opens but cannot be
    // mapped (an empty file, or one that is not a regular file). On Ok, *fileSize is the low 32
    // bits of the file's length.
    virtual OpenResult Open(const QString& path, qint64* fileSize) = 0;
    // A view of `length` bytes from `offset` (a multiple of Granularity()); 0 means up to the end
    // of the file. Null when the view cannot be mapped.
    virtual const std::byte* MapView(qint64 offset, qint64 length) = 0;
    virtual void UnmapView(const std::byte* view) = 0;
    virtual void Close() = 0;
};

// The real thing on POSIX: the descriptor stands for the mapping object, each view is an mmap.
std::unique_ptr<FileMapping> MakePosixFileMapping();

// The system's page size, the granularity of POSIX views.
qint64 SystemPageSize();

} // namespace brev
