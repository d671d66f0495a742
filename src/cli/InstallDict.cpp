#include "InstallDict.h"

#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "dictionary/FileMapping.h"
#include "dictionary/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

#ifndef BREV_SAMPLE_FROM_BINDIR
#error "BREV_SAMPLE_FROM_BINDIR must be set by the build"
#endif

namespace brev::cli {

namespace {

int Fail(Streams io, const QString& message)
{
    WriteText(io.err, QStringLiteral("brevdict: ") + message + u'\n');
    return ExitFailure;
}

// The folder holding brev.ogl and brev.uvs: source/brev, or source itself; empty when neither.
// Whether they are files is for the copy to see, which never follows a link.
QString DictionaryFolder(const QString& source)
{
    for (const QString& folder : { source + QStringLiteral("/brev"), source }) {
        if (EntryKindOf(folder + QStringLiteral("/brev.ogl")) != EntryKind::Missing
            && EntryKindOf(folder + QStringLiteral("/brev.uvs")) != EntryKind::Missing)
            return folder;
    }
    return {};
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// What a dictionary folder may hold of its own; the only names a replaced one loses.
const char* const kDictionaryFiles[] = { "brev.ogl", "brev.uvs", "brev.dvc", "brev.fts" };

// Removes what was the installed dictionary, now at `old`: a link or a file there goes itself,
// never what a link points at (one may have been swapped in while the copy was made); a folder
// loses the dictionary's own files, and anything else of the user's in it (notes, say) moves into
// the installed folder. False when something stays at `old`.
bool RemoveOldDictionary(const QString& old, const QString& installed)
{
    if (EntryKindOf(old) != EntryKind::Folder)
        return ::unlink(Native(old).constData()) == 0;
    {
        const SafeFolder from(old);
        const SafeFolder to(installed);
        if (!from.IsOpen()) // swapped for a link since it was looked at
            return ::unlink(Native(old).constData()) == 0;
        for (const char* name : kDictionaryFiles) {
            const EntryKind kind = from.Kind(QString::fromLatin1(name));
            if (kind == EntryKind::File || kind == EntryKind::Link)
                ::unlinkat(from.Fd(), name, 0);
        }
        if (to.IsOpen()) {
            for (const QString& name :
                QDir(old).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                ::renameat2(from.Fd(), Native(name).constData(), to.Fd(), Native(name).constData(), RENAME_NOREPLACE);
        }
    }
    return ::rmdir(Native(old).constData()) == 0;
}

// Opens the dictionary under root as the viewer's start-up does, so that files that are not a
// dictionary are turned away before they replace a working one. Raises the store's exceptions.
void OpenOnce(const QString& root)
{
    Dictionary::Open(root);
}

// The launcher's link: to the sample installed beside this program, or, left dangling, to a
// sample installed elsewhere before (the launcher renews such a link itself).
bool IsLinkToSample(const QFileInfo& target, const QString& sample)
{
    if (!target.isSymLink())
        return false;
    const QString canonicalSample = QFileInfo(sample).canonicalFilePath();
    if (!canonicalSample.isEmpty() && target.canonicalFilePath() == canonicalSample)
        return true;
    return !target.exists() && QDir::cleanPath(target.symLinkTarget()).endsWith(QStringLiteral("/brev/sample/brev"));
}

} // namespace

QString UserDataFolder()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = QDir::isAbsolutePath(dataHome) ? dataHome : QDir::homePath() + QStringLiteral("/.local/share");
    // Resolved as the kernel and the launcher (readlink -m) resolve it, so that a ".." after a
    // link leads both to the same folder.
    return PhysicalPath(base + QStringLiteral("/brev"));
}

int InstallDictionary(const InstallRequest& request, const Ask& ask, Streams io)
{
    // The folder the user named is taken wherever a link of theirs leads; inside it nothing is
    // followed.
    const QFileInfo named(request.source);
    const QString from = DictionaryFolder(named.exists() ? named.canonicalFilePath() : request.source);
    if (from.isEmpty())
        return Fail(io,
            QStringLiteral("no dictionary in %1: neither %1/brev nor %1 holds brev.ogl and brev.uvs")
                .arg(request.source));
    const QString target = request.dataFolder + QStringLiteral("/brev");
    const QFileInfo existing(target);
    if (existing.exists() && existing.canonicalFilePath() == QFileInfo(from).canonicalFilePath()) {
        WriteText(io.out, QStringLiteral("%1 is the installed dictionary already\n").arg(target));
        return ExitOk;
    }
    const bool occupied = existing.exists() || existing.isSymLink();
    if (occupied && !request.yes && !IsLinkToSample(existing, request.sample)) {
        const QString question = QStringLiteral("Replace the dictionary in %1? [y/N] ").arg(target);
        if (!ask) {
            WriteText(io.err,
                QStringLiteral("brevdict: %1 holds a dictionary already; nothing was changed. "
                               "Run install-dict --yes to replace it.\n")
                    .arg(target));
            return ExitNoMatch;
        }
        if (!ask(question)) {
            WriteText(io.err, QStringLiteral("brevdict: nothing was changed\n"));
            return ExitNoMatch;
        }
    }

    // The copy is made beside the target and takes its place only when complete, so a failed
    // copy leaves the installed dictionary as it was.
    if (!QDir().mkpath(request.dataFolder))
        return Fail(io, QStringLiteral("cannot create the folder %1").arg(request.dataFolder));
    QTemporaryDir fresh(request.dataFolder + QStringLiteral("/.brev-new-XXXXXX"));
    // Removed by hand: what lands in it may be the old dictionary, even a link.
    fresh.setAutoRemove(false);
    const QString copy = fresh.filePath(QStringLiteral("brev"));
    bool keepFresh = false;
    const auto cleanUp = [&] {
        if (EntryKindOf(copy) == EntryKind::Folder) {
            for (const char* name : kDictionaryFiles)
                ::unlink(Native(copy + u'/' + QLatin1String(name)).constData());
            ::rmdir(Native(copy).constData());
        }
        if (!keepFresh)
            ::rmdir(Native(fresh.path()).constData());
    };
    if (!fresh.isValid() || !QDir().mkdir(copy)) {
        cleanUp();
        return Fail(io, QStringLiteral("cannot create a folder in %1").arg(request.dataFolder));
    }
    {
        // The dictionary's own files only: a link (to a key file, say) or a FIFO in the source is
        // refused, and the copies are plain files for everyone to read, whatever modes the
        // originals had.
        const SafeFolder in(from);
        const SafeFolder out(copy);
        if (!in.IsOpen()) {
            cleanUp();
            return Fail(io,
                in.Error() == ELOOP
                    ? QStringLiteral("%1 is a symbolic link; install-dict copies only a dictionary's own "
                                     "folder and files")
                          .arg(from)
                    : QStringLiteral("cannot read %1: %2").arg(from, SystemErrorText(in.Error())));
        }
        for (const char* name : kDictionaryFiles) {
            const QString file = QString::fromLatin1(name);
            const QString path = from + u'/' + file;
            const EntryKind kind = in.Kind(file);
            if (kind == EntryKind::Missing && (file == u"brev.dvc" || file == u"brev.fts"))
                continue; // only the two indexes are optional
            int error = kind == EntryKind::File ? out.CopyFrom(in, file, 0644) : -1;
            if (error == 0)
                continue;
            cleanUp();
            if (error > 0)
                return Fail(io, QStringLiteral("cannot copy %1: %2").arg(path, SystemErrorText(error)));
            return Fail(io,
                (kind == EntryKind::Link || (kind == EntryKind::File && in.Kind(file) == EntryKind::Link))
                    ? QStringLiteral(
                        "%1 is a symbolic link; install-dict copies only a dictionary's own folder and files")
                          .arg(path)
                    : QStringLiteral("%1 is not a regular file").arg(path));
        }
    }
    try {
        OpenOnce(fresh.path());
    } catch (const Exception& e) {
        cleanUp();
        return Fail(io, QStringLiteral("the dictionary in %1 does not open: %2").arg(from, e.Message()));
    }

    // One exchange of the two: there is never a moment without a dictionary, and whatever stands
    // at the target, a link included, is moved as it is, never followed.
    const QByteArray copyName = Native(copy);
    const QByteArray targetName = Native(target);
    QString old;
    if (::renameat2(AT_FDCWD, copyName.constData(), AT_FDCWD, targetName.constData(),
            occupied ? RENAME_EXCHANGE : RENAME_NOREPLACE)
        == 0) {
        old = occupied ? copy : QString();
    } else if (!occupied && errno == EINVAL && std::rename(copyName.constData(), targetName.constData()) == 0) {
        // A file system without renameat2's flags, and nothing in the way.
    } else if (occupied && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
        // A file system that cannot exchange: the earlier one goes aside first.
        old = fresh.filePath(QStringLiteral("old"));
        if (std::rename(targetName.constData(), Native(old).constData()) != 0) {
            const int error = errno;
            cleanUp();
            return Fail(io, QStringLiteral("cannot move %1 aside: %2").arg(target, SystemErrorText(error)));
        }
        if (std::rename(copyName.constData(), targetName.constData()) != 0) {
            const int error = errno;
            std::rename(Native(old).constData(), targetName.constData());
            cleanUp();
            return Fail(io, QStringLiteral("cannot rename %1 to %2: %3").arg(copy, target, SystemErrorText(error)));
        }
    } else {
        const int error = errno;
        cleanUp();
        return Fail(io, QStringLiteral("cannot rename %1 to %2: %3").arg(copy, target, SystemErrorText(error)));
    }
    if (!old.isEmpty() && !RemoveOldDictionary(old, target)) {
        keepFresh = true;
        WriteText(io.err,
            QStringLiteral(
                "brevdict: the earlier %1 held files that could not be moved into the new one; they are kept "
                "in %2\n")
                .arg(target, old));
    }
    cleanUp();
    WriteText(io.out,
        QStringLiteral("installed %1 in %2; the desktop menu entry (brev-launch) opens it\n").arg(from, target));
    return ExitOk;
}

QString InstallDictUsageText()
{
    return QStringLiteral("usage: brevdict install-dict [--yes] DIR\n"
                          "\n"
                          "Copies the dictionary in DIR/brev (or DIR itself, when it holds brev.ogl) into the folder\n"
                          "the desktop menu entry opens, $XDG_DATA_HOME/brev (by default ~/.local/share/brev).\n"
                          "A dictionary there other than the bundled sample is replaced only after a yes on the\n"
                          "terminal; without a terminal nothing is replaced (exit 1) unless --yes is given.\n"
                          "\n"
                          "  --yes, -y   replace what is there without asking\n");
}

int RunInstallDict(const QStringList& args, const QString& directory, Streams io)
{
    InstallRequest request;
    QStringList rest;
    for (const QString& arg : args) {
        if (arg == u"--yes" || arg == u"-y")
            request.yes = true;
        else if (arg == u"--help" || arg == u"-h") {
            WriteText(io.out, InstallDictUsageText());
            return ExitOk;
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            WriteText(io.err, QStringLiteral("brevdict: unknown option %1\n\n").arg(arg) + InstallDictUsageText());
            return ExitUsage;
        } else
            rest << arg;
    }
    if (rest.size() != 1) {
        WriteText(io.err, QStringLiteral("brevdict: install-dict takes one folder\n\n") + InstallDictUsageText());
        return ExitUsage;
    }
    // A relative folder is taken from -C DIR, as the other commands read their files there.
    request.source = directory.isEmpty() ? rest.front() : QDir(directory).filePath(rest.front());
    request.dataFolder = UserDataFolder();
    // The launcher links to the sample installed beside this program.
    // (from the executable's own path: brevdict makes no application object to ask)
    request.sample = QDir::cleanPath(
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + u'/' + QStringLiteral(BREV_SAMPLE_FROM_BINDIR));
    Ask ask;
    if (::isatty(STDIN_FILENO) == 1) {
        ask = [&io](const QString& question) {
            WriteText(io.err, question);
            io.err.flush();
            std::string answer;
            std::getline(std::cin, answer);
            const QString a = QString::fromLocal8Bit(answer).trimmed().toLower();
            return a == u"y" || a == u"yes" || a == u"д" || a == u"да";
        };
    }
    return InstallDictionary(request, ask, io);
}

} // namespace brev::cli
