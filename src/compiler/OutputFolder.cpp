#include "OutputFolder.h"

#include "BuildError.h"

#include "dictionary/Exceptions.h"
#include "dictionary/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brev {

namespace {

// The dictionary's own files; the only ones the switch removes from an earlier folder.
const char* const kDictionaryFiles[] = { "brev.ogl", "brev.uvs", "brev.dvc", "brev.fts" };

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// A fresh, empty folder named after `pattern` (ending in XXXXXX).
QString MakeFolder(const QString& pattern)
{
    QByteArray name = Native(pattern);
    if (!::mkdtemp(name.data()))
        return {};
    return QFile::decodeName(name);
}

// Removes the dictionary's files and then the folder itself when nothing else is left in it. A
// link in the folder's place goes itself: what it points at is never touched.
bool RemoveDictionaryFolder(const QString& folder)
{
    if (EntryKindOf(folder) != EntryKind::Folder)
        return ::unlink(Native(folder).constData()) == 0;
    {
        const SafeFolder opened(folder);
        if (!opened.IsOpen())
            return ::unlink(Native(folder).constData()) == 0;
        for (const char* name : kDictionaryFiles)
            ::unlinkat(opened.Fd(), name, 0);
    }
    return ::rmdir(Native(folder).constData()) == 0;
}

// Makes a folder's entries durable: the files a build wrote into it, or the rename that put the
// new dictionary in it. Some file systems cannot sync a folder; they say EINVAL, and their
// entries are as safe as they can be.
bool SyncFolder(const QString& folder)
{
    const int fd = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool ExchangeFolders(const QString& a, const QString& b)
{
    return ::renameat2(AT_FDCWD, Native(a).constData(), AT_FDCWD, Native(b).constData(), RENAME_EXCHANGE) == 0;
}

bool Rename(const QString& from, const QString& to)
{
    return std::rename(Native(from).constData(), Native(to).constData()) == 0;
}

} // namespace

OutputFolder::OutputFolder(const QString& target)
{
    const QFileInfo info(target);
    // A link in the folder's place is replaced like a folder, never followed: the output folder
    // may be one a dictionary came in, and its link may lead anywhere.
    target_ = QDir::cleanPath(info.absoluteFilePath());
    const QString parent = QFileInfo(target_).path();
    if (!QDir().mkpath(parent))
        throw BuildError(QStringLiteral("%1: cannot create the folder").arg(parent));
    const EntryKind kind = EntryKindOf(target_);
    if (kind != EntryKind::Missing && kind != EntryKind::Folder && kind != EntryKind::Link)
        throw BuildError(QStringLiteral("%1: cannot create the folder: a file is in the way").arg(target));
    fresh_ = MakeFolder(target_ + QStringLiteral(".new-XXXXXX"));
    if (fresh_.isEmpty())
        throw BuildError(QStringLiteral("%1: cannot create the folder: %2")
                             .arg(target_ + QStringLiteral(".new"), SystemErrorText(errno)));
    // mkdtemp makes it private; the dictionary is for everyone who may read its parent.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(Native(fresh_).constData(), 0777 & ~mask);
}

OutputFolder::~OutputFolder()
{
    if (!committed_)
        RemoveDictionaryFolder(fresh_);
}

void OutputFolder::Commit(const std::function<void(const QString&)>& note, bool exchange)
{
    const auto fail = [&](const QString& what, int error) {
        throw BuildError(QStringLiteral("%1: %2: %3").arg(target_, what, SystemErrorText(error)));
    };
    // The files themselves were synced as they were closed; their names go to disk here.
    if (!SyncFolder(fresh_))
        fail(QStringLiteral("cannot write the new dictionary to disk"), errno);
    // Once the switch is done the new dictionary is the one in use; if it cannot be made durable,
    // the user is told, but the build has not failed.
    const auto syncSwitch = [&] {
        if (!SyncFolder(QFileInfo(target_).path()) && note)
            note(QStringLiteral("%1: the switch to the new dictionary may not be on disk yet: %2")
                     .arg(target_, SystemErrorText(errno)));
    };
    if (EntryKindOf(target_) == EntryKind::Missing) {
        if (!Rename(fresh_, target_))
            fail(QStringLiteral("cannot move the new dictionary into place"), errno);
        committed_ = true;
        syncSwitch();
        return;
    }
    // The fresh folder's name now holds the earlier dictionary, which goes.
    QString old = fresh_;
    if (!exchange || !ExchangeFolders(fresh_, target_)) {
        const int error = exchange ? errno : EINVAL;
        if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
            fail(QStringLiteral("cannot exchange the new dictionary with the earlier one"), error);
        // The file system cannot exchange two folders: move the earlier one aside first. Between
        // the two renames there is, for a moment, no dictionary at all.
        if (note)
            note(QStringLiteral("%1: the file system cannot exchange folders in one step; replacing the dictionary "
                                "with two renames")
                     .arg(target_));
        old = MakeFolder(target_ + QStringLiteral(".old-XXXXXX"));
        if (old.isEmpty() || ::rmdir(Native(old).constData()) != 0 || !Rename(target_, old))
            fail(QStringLiteral("cannot move the earlier dictionary aside"), errno);
        if (!Rename(fresh_, target_)) {
            const int error = errno;
            Rename(old, target_);
            fail(QStringLiteral("cannot move the new dictionary into place"), error);
        }
    }
    committed_ = true;
    syncSwitch();
    if (!RemoveDictionaryFolder(old) && note)
        note(QStringLiteral("%1: the earlier dictionary's folder holds other files; it is kept as %2")
                 .arg(target_, old));
}

} // namespace brev
