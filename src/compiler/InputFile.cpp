/*
 * Holds an input's bytes as one contiguous block. A plain file is served straight from its
 * MappedInput; a gzip one is pulled through InputStream in pieces, written to a nameless temporary
 * file and mapped from there. Either file_ or inflatedMap_ tells who owns the block, neither for
 * empty inflated data, and the destructor, CheckIntact and Passed branch on them.
 */
#include "InputFile.h"

#include "BuildError.h"
#include "InputStream.h"

#include "dictionary/Exceptions.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace brev {

namespace {

// A file in the temporary folder that no name leads to, so that nothing is left behind however
// the build ends; -1 with errno set when none can be made.
int UnlinkedTemporaryFile(const QString& folder)
{
    const QByteArray dir = QFile::encodeName(folder);
#ifdef O_TMPFILE
    const int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These three errors can mean that O_TMPFILE is not supported here, so the named file is
    // tried; other errors go straight back with errno.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT))
        return fd;
#endif
    // File systems without O_TMPFILE: a named file, unlinked at once.
    QByteArray name = dir + "/brevdict-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.constData());
    return named;
}

} // namespace

InputBytes::InputBytes(const QString& path, qint64 maxInflated)
    : InputBytes(std::make_unique<MappedInput>(path), maxInflated)
{
}

InputBytes::InputBytes(std::unique_ptr<MappedInput> file, qint64 maxInflated)
    : path_(file->Path())
{
    if (!file->IsGzip()) {
        file_ = std::move(file);
        data_ = file_->Bytes().data();
        size_ = file_->Bytes().size();
        return;
    }
    InputStream input(std::move(file), maxInflated);
    const QString folder = QDir::tempPath();
    const auto fail = [&](int error) {
        throw BuildError(QStringLiteral("%1: cannot inflate into a temporary file in %2: %3")
                             .arg(path_, QDir::toNativeSeparators(folder), SystemErrorText(error)));
    };
    const int fd = UnlinkedTemporaryFile(folder);
    if (fd < 0)
        fail(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    qint64 total = 0;
    for (;;) {
        const qsizetype got = input.Read(buffer.get(), kPiece);
        for (qsizetype done = 0; done < got;) {
            const ssize_t n = ::write(fd, buffer.get() + done, size_t(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail(n < 0 ? errno : ENOSPC);
            done += n;
        }
        total += got;
        // A short read marks the end: 2.5 MiB comes as 1, 1 and 0.5 MiB, while exactly 2 MiB takes
        // a third read of 0 bytes.
        if (got < kPiece)
            break;
    }
    // Asked now because `input` owns the compressed file and goes with the constructor; file_
    // stays null, so the member CheckIntact could not ask later.
    input.CheckIntact();
    // mmap refuses a length of 0, so empty data keeps the null pointer.
    if (total == 0)
        return;
    if (total > std::numeric_limits<qsizetype>::max())
        fail(EFBIG);
    void* map = ::mmap(nullptr, size_t(total), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        fail(errno);
    data_ = static_cast<const char*>(map);
    size_ = qsizetype(total);
    inflatedMap_ = true;
}

InputBytes::~InputBytes()
{
    if (inflatedMap_)
        ::munmap(const_cast<char*>(data_), size_t(size_));
}

void InputBytes::CheckIntact() const
{
    if (file_)
        file_->CheckIntact();
}

void InputBytes::Passed(qint64 offset)
{
    if (!inflatedMap_ && !(file_ && file_->IsMapped()))
        return;
    constexpr qint64 kStep = qint64(8) << 20;
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    // A mapping starts on a page, so whole pages lie before `done`.
    const qint64 done = std::min<qint64>(offset, size_) / page * page;
    // With 4096-byte pages, offset 10,000,000 rounds down to 9,998,336 and is released; 12,000,000
    // is then less than 8 MiB further on and waits.
    if (done - released_ < kStep)
        return;
    ::madvise(const_cast<char*>(data_) + released_, size_t(done - released_), MADV_DONTNEED);
    released_ = done;
}

QByteArray ReadInputFile(const QString& path, qsizetype limit)
{
    InputStream input(path);
    QByteArray bytes;
    for (;;) {
        const qsizetype at = bytes.size();
        // Reaches one byte past the limit at most: with a limit of 100, a read of 101 bytes proves
        // the input too large, while 100 is a short read and is returned.
        const qsizetype room = qMin<qsizetype>(qsizetype(1) << 16, limit + 1 - at);
        bytes.resize(at + room);
        const qsizetype got = input.Read(bytes.data() + at, room);
        bytes.resize(at + got);
        if (bytes.size() > limit)
            throw BuildError(
                QStringLiteral("%1: larger than %2, more than such a file holds").arg(path, SizeText(limit)));
        if (got < room)
            return bytes;
    }
}

} // namespace brev
