#pragma once

#include "DictzipFile.h"
#include "InputFile.h"
#include "InputLimits.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace brev {

// An input read at any offset, as article data is (a StarDict or dictd .dict or .dict.dz): mapped
// when it is stored plain, inflated a chunk at a time when it is dictzip, and otherwise (gzip
// without a usable chunk table) inflated once into a temporary file that is mapped (see
// InputBytes). Raises BuildError naming the file.
class RandomAccessInput {
public:
    explicit RandomAccessInput(const QString& path, qint64 maxInflated = kMaxInflated);

    const QString& Path() const { return path_; }
    qint64 Size() const { return dictzip_ ? dictzip_->Size() : whole_->Bytes().size(); }
    // `size` bytes at `offset`, which lie within Size(); at hand until the next read.
    QByteArrayView Read(qint64 offset, qsizetype size)
    {
        return dictzip_ ? dictzip_->Read(offset, size) : whole_->Bytes().sliced(qsizetype(offset), size);
    }
    // The bytes before `offset` are not read again, so a plain file's pages before it can leave
    // the process's memory.
    void Passed(qint64 offset)
    {
        if (whole_)
            whole_->Passed(offset);
    }
    // After the last read: raises BuildError when the data proves damaged (the checksum of
    // dictzip data) or the file was cut short while it was read.
    void Finish();

private:
    QString path_;
    std::unique_ptr<DictzipFile> dictzip_;
    std::unique_ptr<InputBytes> whole_;
};

} // namespace brev
