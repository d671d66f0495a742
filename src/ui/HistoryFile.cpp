#include "HistoryFile.h"

#include "dictionary/Exceptions.h"
#include "dictionary/StringList.h"
#include "dictionary/TextCodec.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace brev::ui {

namespace {

// True when the bytes begin as a byte-order mark does, so that a reader would take them for one.
bool StartsLikeMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF");
}

QByteArray HistoryFileBytes(const QStringList& entries)
{
    // A first entry such as «яю» or «п»ї» is, in Windows-1251, the bytes of a mark: the file would
    // read back as another encoding. UTF-8 with its mark holds it without loss.
    const bool fits = std::all_of(entries.begin(), entries.end(), [](const QString& e) { return FitsWindows1251(e); })
        && (entries.isEmpty() || !StartsLikeMark(EncodeWindows1251(entries.first())));
    QByteArray bytes;
    if (!fits)
        bytes.append("\xEF\xBB\xBF");
    for (const QString& entry : entries) {
        bytes.append(fits ? EncodeWindows1251(entry) : entry.toUtf8());
        bytes.append("\r\n");
    }
    return bytes;
}

[[noreturn]] void ThrowCannotCreate(const QString& path, const QString& reason)
{
    throw EFCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), reason));
}

} // namespace

QStringList LoadHistoryFile(const QString& path)
{
    StringList lines;
    lines.LoadFromFile(path);
    QStringList entries;
    entries.reserve(lines.Count());
    for (qint32 i = 0; i < lines.Count(); ++i)
        entries.append(lines.Strings(i).toString());
    return entries;
}

void SaveHistoryFile(const QString& path, const QStringList& entries)
{
    const QByteArray bytes = HistoryFileBytes(entries);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        ThrowCannotCreate(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        ThrowCannotCreate(path, reason);
    }
    if (!file.commit())
        ThrowCannotCreate(path, file.errorString());
}

} // namespace brev::ui
