/*
 * Reads, replaces and copies files by name relative to an open folder descriptor, and resolves
 * paths link by link. A SafeFolder holds that descriptor for its whole life, or the errno of the
 * open that failed. Failures travel as errno values, so each is saved before a close or an unlink
 * can change errno.
 */
#include "SafeFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brev {

namespace {

QByteArray Native(const QString& name)
{
    return QFile::encodeName(name);
}

EntryKind KindOfStat(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return EntryKind::Link;
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

EntryKind KindAt(int folder, const QByteArray& name)
{
    struct stat st { };
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Missing;
    return KindOfStat(st);
}

bool WriteAll(int fd, const char* data, qsizetype size)
{
    // write may take only a part of the bytes, so the rest is offered again; an interruption by a
    // signal is retried, not reported.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

int OpenFolderAt(int parent, const QByteArray& name, int& error)
{
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    error = fd < 0 ? errno : 0;
    // With O_DIRECTORY a link says ENOTDIR; it is told apart from a file here.
    if (error == ENOTDIR && KindAt(parent, name) == EntryKind::Link)
        error = ELOOP;
    return fd;
}

// Closes a descriptor keeping errno.
void CloseKeepingErrno(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
}

} // namespace

EntryKind EntryKindOf(const QString& path)
{
    return KindAt(AT_FDCWD, Native(path));
}

SafeFolder::SafeFolder(const QString& path)
{
    fd_ = OpenFolderAt(AT_FDCWD, Native(path), error_);
}

SafeFolder::SafeFolder(const SafeFolder& parent, const QString& name)
{
    // A closed parent passes its error on, so a chain of folders can be checked once, at its end.
    if (!parent.IsOpen()) {
        error_ = parent.Error();
        return;
    }
    fd_ = OpenFolderAt(parent.fd_, Native(name), error_);
}

SafeFolder::~SafeFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

EntryKind SafeFolder::Kind(const QString& name) const
{
    return KindAt(fd_, Native(name));
}

int SafeFolder::OpenRegular(const QString& name, int& error) const
{
    // O_NONBLOCK: a FIFO would otherwise hold the open until a writer came.
    const int fd = ::openat(fd_, Native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // st starts zeroed, so a mode of 0 means that fstat failed and errno tells why; any other
        // kind of entry gives 0.
        error = S_ISREG(st.st_mode) || st.st_mode == 0 ? errno : 0;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    error = 0;
    return fd;
}

bool SafeFolder::ReadRegular(const QString& name, QByteArray& bytes, int& error) const
{
    const int fd = OpenRegular(name, error);
    if (fd < 0)
        return false;
    // bytes is untouched when the open fails, but holds a part of the file when a read fails
    // midway.
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return true;
}

int SafeFolder::Replace(const QString& name, QByteArrayView bytes, mode_t mode) const
{
    if (fd_ < 0)
        return error_;
    const QByteArray target = Native(name);
    struct stat old { };
    // With AT_SYMLINK_NOFOLLOW a link in the file's place does not lend the mode of its target;
    // the new file then gets the mode passed in.
    const bool keepMode = ::fstatat(fd_, target.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    QByteArray fresh;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // The fresh file lies in the same folder, so the rename puts the new content in place in
        // one step. O_EXCL refuses a name already taken, and the loop then draws another, up to
        // 100 times.
        fresh = '.' + target + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::openat(fd_, fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    // The umask may have narrowed the mode given to openat, so the old mode is set by fchmod. The
    // chain stops at its first failure, which leaves that step's errno to read. The sync comes
    // before the rename so that the name does not move to data that is not yet on disk.
    const bool written = (!keepMode || ::fchmod(fd, old.st_mode & 07777) == 0)
        && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int error = written ? 0 : errno;
    ::close(fd);
    // rename never follows its last component: a link in the file's place is what it replaces.
    if (error != 0 || ::renameat(fd_, fresh.constData(), fd_, target.constData()) != 0) {
        const int failure = error != 0 ? error : errno;
        ::unlinkat(fd_, fresh.constData(), 0);
        return failure;
    }
    return 0;
}

int SafeFolder::CopyFrom(const SafeFolder& from, const QString& name, mode_t mode) const
{
    if (fd_ < 0)
        return error_;
    int error = 0;
    const int in = from.OpenRegular(name, error);
    // 0 (not a regular file) and ELOOP (a link) both become -1, which no errno value equals.
    if (in < 0)
        return error == 0 || error == ELOOP ? -1 : error;
    const QByteArray target = Native(name);
    // A name already taken fails here with EEXIST and returns, so the unlink at the end never
    // meets a file that was there before.
    const int out = ::openat(fd_, target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (out < 0) {
        error = errno;
        ::close(in);
        return error;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteAll(out, buffer, n))) {
            error = errno;
            break;
        }
        if (n == 0) {
            if (::fsync(out) != 0)
                error = errno;
            break;
        }
    }
    ::close(in);
    CloseKeepingErrno(out);
    if (error != 0)
        ::unlinkat(fd_, target.constData(), 0);
    return error;
}

QString PhysicalPath(const QString& absolutePath)
{
    if (!absolutePath.startsWith(u'/'))
        return {};
    QString resolved;
    const QStringList parts = absolutePath.split(u'/', Qt::SkipEmptyParts);
    // Going part by part gives ".." its meaning after a link: with /a/link pointing to /x/y,
    // "/a/link/../f" goes through /x/y and /x to /x/f.
    for (const QString& part : parts) {
        if (part == u".")
            continue;
        // At the root lastIndexOf gives -1, raised to 0, so ".." stays at the root.
        if (part == u"..") {
            // The folder that holds what is resolved so far: where the kernel's ".." leads.
            resolved.truncate(qMax(0, resolved.lastIndexOf(u'/')));
            continue;
        }
        resolved += u'/' + part;
        // A part that does not exist stays as written.
        char real[PATH_MAX];
        if (::realpath(Native(resolved).constData(), real))
            resolved = QFile::decodeName(real);
    }
    // While parts are joined the root is the empty string, as each part brings its own slash.
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

} // namespace brev
