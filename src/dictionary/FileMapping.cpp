/*
 * Maps parts of one open file read-only and keeps track of the views handed out. Open must succeed
 * before MapView can give a view; each view then lasts until UnmapView or Close. The descriptor,
 * the real file size and the table of views are shared by these calls, and the destructor ends
 * with Close.
 */
#include "FileMapping.h"

#include "RegularFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <unordered_map>

namespace brev {

qint64 SystemPageSize()
{
    return qint64(::sysconf(_SC_PAGESIZE));
}

namespace {

class PosixFileMapping final : public FileMapping {
public:
    ~PosixFileMapping() override { Close(); }

    qint64 Granularity() const override { return SystemPageSize(); }

    OpenResult Open(const QString& path, qint64* fileSize) override
    {
        // Anything but a regular file cannot be opened, as a missing one cannot.
        const RegularFile file = OpenRegularFile(path);
        if (file.fd < 0)
            return OpenResult::CannotOpen;
        if (file.size == 0) {
            ::close(file.fd);
            return OpenResult::CannotMap;
        }
        // Only a file that passed both checks replaces the one open before, so a failed Open
        // leaves the earlier file and its views usable.
        Close();
        fd_ = file.fd;
        // The full length is kept for the bounds checks in MapView, while the caller gets the low
        // 32 bits: a file of 4294967306 bytes is reported as 10.
        realSize_ = file.size;
        *fileSize = qint64(quint32(file.size));
        return OpenResult::Ok;
    }

    const std::byte* MapView(qint64 offset, qint64 length) override
    {
        if (fd_ < 0 || offset < 0 || offset >= realSize_)
            return nullptr;
        // With a file of 10000 bytes and offset 4096, length 0 gives a view of 5904 bytes.
        const qint64 size = length == 0 ? realSize_ - offset : length;
        // Past the end of the file Linux maps pages whose touch kills the process: a view that
        // reaches there is refused.
        if (size <= 0 || offset + size > realSize_)
            return nullptr;
        void* p = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd_, off_t(offset));
        if (p == MAP_FAILED)
            return nullptr;
        // munmap needs the length, which UnmapView is not given, so it is kept under the view's
        // address.
        views_[p] = size_t(size);
        return static_cast<const std::byte*>(p);
    }

    void UnmapView(const std::byte* view) override
    {
        auto* p = const_cast<std::byte*>(view);
        const auto it = views_.find(p);
        // A null pointer or a view already released is not in the table and is ignored.
        if (it == views_.end())
            return;
        ::munmap(it->first, it->second);
        views_.erase(it);
    }

    void Close() override
    {
        // Pointers still held to these views become invalid here.
        for (auto& [p, size] : views_)
            ::munmap(p, size);
        views_.clear();
        if (fd_ >= 0)
            ::close(fd_);
        // With -1 here MapView refuses, and a second Close, such as the destructor's, does not
        // close the descriptor again.
        fd_ = -1;
    }

private:
    int fd_ = -1;
    qint64 realSize_ = 0;
    std::unordered_map<void*, size_t> views_;
};

} // namespace

std::unique_ptr<FileMapping> MakePosixFileMapping()
{
    return std::make_unique<PosixFileMapping>();
}

} // namespace brev
