#include "InstallDict.h"

#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "dictionary/FileMapping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
QString DictionaryFolder(const QString& source)
{
    for (const QString& folder : { source + QStringLiteral("/brev"), source }) {
        if (QFileInfo(folder + QStringLiteral("/brev.ogl")).isFile()
            && QFileInfo(folder + QStringLiteral("/brev.uvs")).isFile())
            return folder;
    }
    return {};
}

// Opens the dictionary under root as the viewer's start-up does, so that files that are not a
// dictionary are turned away before they replace a working one. Raises the store's exceptions.
void OpenOnce(const QString& root)
{
    Dictionary d;
    d.Root = root;
    d.AllocGranularity = SystemPageSize();
    d.ReadLetterIndex();
    d.LoadWordList();
    d.OpenArticleFile();
    d.CloseArticleFile();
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
    return QDir::cleanPath(base + QStringLiteral("/brev"));
}

int InstallDictionary(const InstallRequest& request, const Ask& ask, Streams io)
{
    const QString from = DictionaryFolder(request.source);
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

    // The copy is made beside the target and renamed into place only when complete, so a failed
    // copy leaves the installed dictionary as it was.
    if (!QDir().mkpath(request.dataFolder))
        return Fail(io, QStringLiteral("cannot create the folder %1").arg(request.dataFolder));
    QTemporaryDir fresh(request.dataFolder + QStringLiteral("/.brev-new-XXXXXX"));
    const QString copy = fresh.filePath(QStringLiteral("brev"));
    if (!fresh.isValid() || !QDir().mkdir(copy))
        return Fail(io, QStringLiteral("cannot create a folder in %1").arg(request.dataFolder));
    for (const char* name : { "brev.ogl", "brev.uvs", "brev.dvc", "brev.fts" }) {
        const QString file = QString::fromLatin1(name);
        QFile in(from + u'/' + file);
        if (!in.exists())
            continue; // only the two indexes are optional, and DictionaryFolder saw the others
        if (!in.copy(copy + u'/' + file))
            return Fail(io, QStringLiteral("cannot copy %1: %2").arg(in.fileName(), in.errorString()));
    }
    try {
        OpenOnce(fresh.path());
    } catch (const Exception& e) {
        return Fail(io, QStringLiteral("the dictionary in %1 does not open: %2").arg(from, e.Message()));
    }

    QString aside;
    if (occupied) {
        if (existing.isSymLink() || !existing.isDir()) {
            if (!QFile::remove(target))
                return Fail(io, QStringLiteral("cannot remove %1").arg(target));
        } else {
            QTemporaryDir old(request.dataFolder + QStringLiteral("/.brev-old-XXXXXX"));
            if (!old.isValid() || !QDir().rmdir(old.path()) || !QDir().rename(target, old.path()))
                return Fail(io, QStringLiteral("cannot move %1 aside").arg(target));
            old.setAutoRemove(false);
            aside = old.path();
        }
    }
    if (!QDir().rename(copy, target)) {
        if (!aside.isEmpty())
            QDir().rename(aside, target);
        return Fail(io, QStringLiteral("cannot rename %1 to %2").arg(copy, target));
    }
    if (!aside.isEmpty())
        QDir(aside).removeRecursively();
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
