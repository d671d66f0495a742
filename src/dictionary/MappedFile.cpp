#include "MappedFile.h"

#include "Exceptions.h"
#include "RegularFile.h"
#include "TextCodec.h"

#include <sys/mman.h>
#include <unistd.h>

namespace brev {

MappedFile::MappedFile(const QString& path)
{
    // Only a regular file: a FIFO or a device in its place would block or never end.
    const RegularFile file = OpenRegularFile(path);
    if (file.fd < 0)
        throw EFOpenError::ForPath(path, file.ErrorText());
    if (file.size > 0) {
        void* base = ::mmap(nullptr, size_t(file.size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd, 0);
        if (base != MAP_FAILED) {
            base_ = base;
            size_ = size_t(file.size);
        }
    }
    ::close(file.fd);
    if (!base_)
        read_ = ReadWholeFile(path);
}

MappedFile::~MappedFile()
{
    if (base_)
        ::munmap(base_, size_);
}

QByteArrayView MappedFile::Bytes() const
{
    return base_ ? QByteArrayView(static_cast<const char*>(base_), qsizetype(size_)) : QByteArrayView(read_);
}

} // namespace brev
