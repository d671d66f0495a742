/*
 * Guesses an input's format from its name, the files beside it and its first 4096 bytes, and turns
 * a clash with the chosen format into a BuildError. The tests by name and signature come before
 * the one for binary data, so zeros count only when nothing else has matched. An empty guess lets
 * the input through.
 */
#include "InputKind.h"

#include "BuildError.h"

#include "dictionary/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace brev {

namespace {

bool Exists(const QString& path)
{
    return QFileInfo(path).isFile();
}

QByteArray Head(const QString& path)
{
    // Only a regular file is looked into: opening a FIFO would wait for a writer. Anything else is
    // left for the importer's own open to refuse.
    const RegularFile file = OpenRegularFile(path);
    // An empty head matches no signature and does not look binary, so an unreadable file is judged
    // by names alone.
    if (file.fd < 0)
        return {};
    QByteArray head(4096, Qt::Uninitialized);
    ssize_t got = 0;
    do
        got = ::read(file.fd, head.data(), size_t(head.size()));
    while (got < 0 && errno == EINTR);
    ::close(file.fd);
    head.resize(got > 0 ? qsizetype(got) : 0);
    return head;
}

bool LooksBinary(const QByteArray& head)
{
    if (head.startsWith("\x1F\x8B") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return false; // compressed, or UTF-16 text
    // UTF-16LE without a mark has a zero in every other byte; binary data has them anywhere.
    qsizetype zeros = 0;
    // Zeros at odd offsets only pass as UTF-16LE: "a", tab, "b" is 61 00 09 00 62 00, with zeros
    // at 1, 3 and 5. A single zero at an even offset makes the data binary.
    qsizetype oddZeros = 0;
    for (qsizetype i = 0; i < head.size(); ++i) {
        if (head[i] == 0) {
            ++zeros;
            oddZeros += i % 2;
        }
    }
    return zeros > 0 && oddZeros != zeros;
}

} // namespace

QString DictdBase(const QString& path)
{
    // "web.dict.dz" gives "web"; a path with none of these endings comes back unchanged, which
    // GuessInputKind takes as not dictd.
    for (const char* extension : { ".index", ".dict.dz", ".dict" }) {
        if (path.endsWith(QLatin1StringView(extension)))
            return path.chopped(qsizetype(qstrlen(extension)));
    }
    return path;
}

QString GuessInputKind(const QString& path)
{
    const QByteArray head = Head(path);
    if (path.endsWith(QStringLiteral(".ifo")) || head.startsWith("StarDict's dict ifo file"))
        return QStringLiteral("stardict");
    for (const char* extension : { ".idx", ".idx.gz", ".idx.dz", ".syn", ".syn.gz", ".syn.dz" }) {
        const QString suffix = QLatin1StringView(extension);
        if (path.endsWith(suffix)) {
            const QString base = path.chopped(suffix.size());
            if (Exists(base + QStringLiteral(".ifo")))
                return QStringLiteral("stardict");
        }
    }
    const QString dictd = DictdBase(path);
    // The name alone is not enough: the index and one form of the data must both exist, or the
    // later tests decide.
    if (dictd != path && Exists(dictd + QStringLiteral(".index"))
        && (Exists(dictd + QStringLiteral(".dict")) || Exists(dictd + QStringLiteral(".dict.dz"))))
        return QStringLiteral("dictd");
    if (path.endsWith(QStringLiteral(".dsl")) || path.endsWith(QStringLiteral(".dsl.dz")))
        return QStringLiteral("dsl");
    if (LooksBinary(head))
        return QStringLiteral("binary");
    return {};
}

void CheckInputKind(const QString& from, const QString& path)
{
    const QString kind = GuessInputKind(path);
    if (kind.isEmpty() || kind == from)
        return;
    if (kind == u"binary")
        throw BuildError(QStringLiteral("%1: binary data, not a %2 source").arg(path, from));
    // The last branch stands for "dsl", the one kind left here; a new kind in GuessInputKind needs
    // its own branch.
    const QString what = kind == u"stardict" ? QStringLiteral("a StarDict dictionary (give its .ifo file)")
        : kind == u"dictd"                   ? QStringLiteral("a dictd dictionary")
                                             : QStringLiteral("a DSL source");
    throw BuildError(QStringLiteral("%1 looks like %2: use --from %3").arg(path, what, kind));
}

} // namespace brev
