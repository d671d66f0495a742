/*
 * Writes the full-text index for a dictionary folder, as the index command or as a step of another
 * command through WriteIndexInto. RunIndex works out the folder, checks that it holds a dictionary
 * and can be written, then hands over. WriteIndexInto draws the progress line and wipes it on
 * success but lets exceptions through, so its caller must wipe the line on failure and choose the
 * exit code.
 */
#include "IndexCommand.h"

#include "dictionary/Exceptions.h"
#include "fulltext/FullTextIndex.h"

#include <QDir>
#include <QFileInfo>

namespace brev::cli {

QString IndexUsageText()
{
    return QStringLiteral("usage: brevdict index [DIR]\n"
                          "\n"
                          "  Writes the full-text index DIR/brev/brev.fts for the dictionary in DIR/brev, replacing\n"
                          "  any it has; DIR is the -C folder or the current one unless given. The index appears\n"
                          "  whole or not at all: an interrupted run leaves the earlier one.\n");
}

void WriteIndexInto(const QString& folder, Streams io)
{
    // The percentage last drawn; -1 equals none, so even 0% is drawn the first time. With a total
    // of 4000, done at 39 still gives 0 and writes nothing new, while 40 gives 1. A total of 0
    // counts as 100%, which avoids dividing by zero.
    qint64 shown = -1;
    WriteFullTextIndex(folder, [&](qint64 done, qint64 total) {
        // A few hundred updates at most, on a terminal only.
        const qint64 percent = total > 0 ? done * 100 / total : 100;
        if (io.errIsTerminal && percent != shown) {
            shown = percent;
            WriteText(io.err, QStringLiteral("\rbrevdict: full-text index %1%\x1b[K").arg(percent));
        }
        return true;
    });
    if (io.errIsTerminal)
        WriteText(io.err, QStringLiteral("\r\x1b[K"));
}

int RunIndex(const QStringList& args, const QString& directory, Streams io)
{
    const auto usage = [&](const QString& why) {
        WriteText(io.err, QStringLiteral("brevdict index: %1\n\n").arg(why) + IndexUsageText());
        return ExitUsage;
    };
    // Looked for anywhere and before the arguments are counted, so help wins over too many
    // folders.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        WriteText(io.out, IndexUsageText());
        return ExitOk;
    }
    if (args.size() > 1)
        return usage(QStringLiteral("index takes one folder at most"));
    // With directory /srv and the argument books, root is /srv/books and the folder
    // /srv/books/brev; with neither, it is ./brev.
    QString root = directory.isEmpty() ? QStringLiteral(".") : directory;
    if (!args.isEmpty())
        root = directory.isEmpty() ? args[0] : QDir(directory).filePath(args[0]);
    const QString folder = QDir(root).filePath(QStringLiteral("brev"));
    const auto fail = [&](const QString& message) {
        WriteText(io.err, QStringLiteral("brevdict index: %1\n").arg(message));
        return ExitFailure;
    };
    if (!QFileInfo(QDir(folder).filePath(QStringLiteral("brev.ogl"))).isFile())
        return fail(QStringLiteral("%1: no dictionary there").arg(folder));
    if (!QFileInfo(folder).isWritable())
        return fail(QStringLiteral("%1: the folder is read-only; the full-text index needs a writable folder "
                                   "(copy the dictionary somewhere you may write)")
                        .arg(folder));
    try {
        WriteIndexInto(folder, io);
    } catch (const Exception& e) {
        if (io.errIsTerminal)
            WriteText(io.err, QStringLiteral("\r\x1b[K"));
        return fail(e.Message());
    }
    WriteText(io.out, QStringLiteral("indexed %1\n").arg(QDir(folder).filePath(QLatin1String(kFullTextFileName))));
    return ExitOk;
}

} // namespace brev::cli
