#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>

namespace brev {

// The bytes of a whole regular file, read-only: mapped where it can be (populated at once, since
// every page is about to be read), read into memory where it cannot (an empty file, or a mapping
// refused). Mapped bytes cost no copy and no fresh memory. Raises EFOpenError.
class MappedFile {
public:
    explicit MappedFile(const QString& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    QByteArrayView Bytes() const;
    bool Mapped() const { return base_ != nullptr; }

private:
    void* base_ = nullptr;
    size_t size_ = 0;
    QByteArray read_;
};

} // namespace brev
