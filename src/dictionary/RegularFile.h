#pragma once

#include <QString>

namespace brev {

// A descriptor for reading a regular file. A FIFO, a device or a socket in a dictionary file's
// place would block a read forever or never end (/dev/zero), so only regular files are opened:
// the open does not wait (O_NONBLOCK), and the file's kind is checked before anything is read.
struct RegularFile {
    int fd = -1;
    qint64 size = 0;
    // When fd is -1: the errno value, or 0 when the path names something that is not a regular file.
    int error = 0;

    // The system's text for the failure, or "Not a regular file".
    QString ErrorText() const;
};

RegularFile OpenRegularFile(const QString& path);

} // namespace brev
