/*
 * Opens one regular file and offers its bytes as a pointer and a length. The constructor settles
 * whether they come from a mapping or from a buffer the object owns. The guard exists just for a
 * mapping, so CheckIntact has nothing to raise for a buffer.
 */
#include "MappedInput.h"

#include "BuildError.h"

#include "dictionary/RegularFile.h"

#include <limits>
#include <unistd.h>

namespace brev {

MappedInput::MappedInput(const QString& path)
    : path_(path)
    , file_(path)
{
    const RegularFile regular = OpenRegularFile(path);
    if (regular.fd < 0 && regular.error == 0)
        throw BuildError(QStringLiteral("%1: cannot open: not a regular file").arg(path));
    if (regular.fd < 0)
        throw BuildError(QStringLiteral("%1: cannot open: %2").arg(path, regular.ErrorText()));
    // On success file_ takes over the descriptor and closes it; on failure it is closed here.
    if (!file_.open(regular.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(regular.fd);
        throw BuildError(QStringLiteral("%1: cannot open: %2").arg(path, file_.errorString()));
    }
    // Empty files are read as a stream; a mapping needs bytes.
    const qint64 size = file_.isSequential() ? 0 : file_.size();
    if (size > 0 && size <= std::numeric_limits<qsizetype>::max()) {
        if (uchar* map = file_.map(0, size)) {
            data_ = reinterpret_cast<const char*>(map);
            size_ = qsizetype(size);
            guard_ = std::make_unique<MappingGuard>(data_, size_t(size_));
        }
    }
    // Covers empty and sequential files and a mapping that failed; data_ then points into owned_,
    // which must not change afterwards.
    if (!data_) {
        owned_ = file_.readAll();
        if (file_.error() != QFileDevice::NoError)
            throw BuildError(QStringLiteral("%1: cannot read: %2").arg(path, file_.errorString()));
        data_ = owned_.constData();
        size_ = owned_.size();
    }
}

bool MappedInput::IsGzip() const
{
    return size_ >= 2 && uchar(data_[0]) == 0x1F && uchar(data_[1]) == 0x8B;
}

void MappedInput::CheckIntact() const
{
    if (guard_ && guard_->Faulted())
        throw BuildError(QStringLiteral("%1: the file was cut short while it was read").arg(path_));
}

} // namespace brev
