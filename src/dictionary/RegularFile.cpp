/*
 * Opens a path for reading, judges the open descriptor rather than the path, and hands it back
 * with the file's size; the caller has to close it.
 */
#include "RegularFile.h"

#include "Exceptions.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brev {

QString RegularFile::ErrorText() const
{
    return error != 0 ? SystemErrorText(error) : QStringLiteral("Not a regular file");
}

RegularFile OpenRegularFile(const QString& path)
{
    RegularFile file;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0) {
        file.error = errno;
        ::close(fd);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        // A folder has a fitting errno value; a FIFO or a device has none, and the 0 makes
        // ErrorText use its own words.
        file.error = S_ISDIR(st.st_mode) ? EISDIR : 0;
        ::close(fd);
        return file;
    }
    // Reads of a regular file never wait anyway; clear the flag so nothing else is surprised.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.fd = fd;
    file.size = st.st_size;
    return file;
}

} // namespace brev
