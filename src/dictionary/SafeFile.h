#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace brev {

// Files read or written in a folder that may have come from the internet, where a link or a FIFO
// can stand in the place of a file or of the folder: nothing is read or written through a link,
// and a write never lands anywhere but in the folder itself. Each file is named relative to the
// folder's descriptor, opened without following a link, so nothing can be swapped in between a
// check and its use.

// What a name is, not followed when it is a link.
enum class EntryKind { Missing, File, Folder, Link, Other };

// lstat's answer: Missing also when the path cannot be examined.
EntryKind EntryKindOf(const QString& path);

class SafeFolder {
public:
    // Opens the folder at path; a link in its place (its last component) is not followed. A folder
    // that cannot be opened leaves the object closed, with Error() telling why.
    explicit SafeFolder(const QString& path);
    // The folder `name` inside another, not followed when it is a link.
    SafeFolder(const SafeFolder& parent, const QString& name);
    ~SafeFolder();
    SafeFolder(const SafeFolder&) = delete;
    SafeFolder& operator=(const SafeFolder&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // errno of the failed open: ELOOP for a link, ENOTDIR for something not a folder.
    int Error() const { return error_; }
    int Fd() const { return fd_; }

    EntryKind Kind(const QString& name) const;

    // Opens the regular file `name` for reading: a link is refused (ELOOP), and so is anything
    // not a regular file (0), without waiting on a FIFO. Returns the descriptor, or -1 with `error`.
    int OpenRegular(const QString& name, int& error) const;
    // The whole regular file `name`; false with `error` as OpenRegular gives it, or a read's errno.
    bool ReadRegular(const QString& name, QByteArray& bytes, int& error) const;

    // Puts `bytes` in the place of `name`: written under a fresh name in the folder, synced, then
    // renamed over it, which replaces a link itself and never writes through one. A new file gets
    // `mode` less the umask; an existing regular file keeps its mode. Returns 0 or an errno value.
    int Replace(const QString& name, QByteArrayView bytes, mode_t mode = 0666) const;

    // Copies the regular file `name` of `from` into this folder as a new file (it must not exist)
    // with `mode` less the umask, synced. Returns 0, an errno value, or -1 when `name` in `from`
    // is a link or not a regular file.
    int CopyFrom(const SafeFolder& from, const QString& name, mode_t mode = 0644) const;

private:
    int fd_ = -1;
    int error_ = 0;
};

// A path as the kernel resolves it: every link followed where it stands, so a ".." after a link
// leaves the link's target, not the folder that holds the link. Parts that do not exist are taken
// as they are written (as "realpath -m" does). An empty result for a relative path.
QString PhysicalPath(const QString& absolutePath);

} // namespace brev
