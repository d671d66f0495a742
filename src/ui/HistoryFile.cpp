#include "HistoryFile.h"

#include "dictionary/Exceptions.h"
#include "dictionary/SafeFile.h"
#include "dictionary/TextCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>

namespace brev::ui {

namespace {

// True when the bytes begin as a byte-order mark does, so that a reader would take them for one.
bool StartsLikeMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF");
}

QByteArray HistoryFileBytes(const QStringList& entries)
{
    // Encoded straight into one buffer: no string per entry, one pass when all fits.
    qsizetype units = 0;
    for (const QString& entry : entries)
        units += entry.size();
    QByteArray bytes(units + 2 * entries.size(), Qt::Uninitialized);
    char* out = bytes.data();
    bool fits = true;
    for (const QString& entry : entries) {
        if (EncodeWindows1251(entry, out) != entry.size()) {
            fits = false;
            break;
        }
        out += entry.size();
        *out++ = '\r';
        *out++ = '\n';
    }
    // A first entry such as «яю» or «п»ї» is, in Windows-1251, the bytes of a mark: the file would
    // read back as another encoding. UTF-8 with its mark holds it without loss.
    if (fits && !StartsLikeMark(bytes))
        return bytes;
    // At most three bytes a UTF-16 unit; what is not written is never touched.
    bytes = QByteArray(Utf8Mark.size() + 3 * units + 2 * entries.size(), Qt::Uninitialized);
    out = bytes.data();
    for (char c : Utf8Mark)
        *out++ = c;
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    for (const QString& entry : entries) {
        // A lone surrogate (only a damaged file holds one) becomes '?' as toUtf8 writes it; the
        // encoder would write U+FFFD.
        if (std::any_of(entry.begin(), entry.end(), [](QChar c) { return c.isSurrogate(); })) {
            const QByteArray encoded = entry.toUtf8();
            out = std::copy(encoded.begin(), encoded.end(), out);
        } else {
            out = utf8.appendToBuffer(out, entry);
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

[[noreturn]] void Refuse(const QString& path, const QString& why)
{
    throw EUnsafeHistory(QStringLiteral("История не будет сохраняться: %1 — %2").arg(path, why));
}

// Refuses a folder in the history's place that is a link or not a folder.
void RefuseUnsafeFolder(const QString& folder, EntryKind kind)
{
    if (kind == EntryKind::Link)
        Refuse(folder, QStringLiteral("символическая ссылка"));
    if (kind != EntryKind::Folder && kind != EntryKind::Missing)
        Refuse(folder, QStringLiteral("не папка"));
}

void RefuseUnsafeFile(const QString& path, EntryKind kind)
{
    if (kind == EntryKind::Link)
        Refuse(path, QStringLiteral("символическая ссылка"));
    if (kind != EntryKind::File && kind != EntryKind::Missing)
        Refuse(path, QStringLiteral("не обычный файл"));
}

QString FolderOf(const QString& path)
{
    return QFileInfo(path).path();
}

// The history file's folder, opened without following a link; refused when it is one or is not
// a folder.
void OpenFolder(const SafeFolder& folder, const QString& path)
{
    if (!folder.IsOpen() && (folder.Error() == ELOOP || folder.Error() == ENOTDIR))
        RefuseUnsafeFolder(FolderOf(path), EntryKindOf(FolderOf(path)));
}

} // namespace

QStringList StartHistoryFile(const QString& path)
{
    const QString folder = FolderOf(path);
    const EntryKind folderKind = EntryKindOf(folder);
    RefuseUnsafeFolder(folder, folderKind);
    if (folderKind == EntryKind::Missing)
        QDir().mkdir(folder); // a failure shows up as the history file's error
    const EntryKind fileKind = EntryKindOf(path);
    RefuseUnsafeFile(path, fileKind);
    if (fileKind == EntryKind::Missing) {
        SaveHistoryFile(path, {});
        return {};
    }
    return LoadHistoryFile(path);
}

QStringList LoadHistoryFile(const QString& path)
{
    const SafeFolder folder(FolderOf(path));
    OpenFolder(folder, path);
    if (!folder.IsOpen())
        throw EFOpenError::ForPath(path, SystemErrorText(folder.Error()));
    QByteArray bytes;
    int error = 0;
    if (!folder.ReadRegular(QFileInfo(path).fileName(), bytes, error)) {
        if (error == ELOOP || error == 0)
            RefuseUnsafeFile(path, error == ELOOP ? EntryKind::Link : EntryKind::Other);
        throw EFOpenError::ForPath(path, SystemErrorText(error));
    }
    QStringList entries = DecodeLines(bytes);
    for (QString& entry : entries) {
        if (entry.size() > MaxHistoryEntryLength) {
            // Never half a surrogate pair.
            const bool splitsPair = entry.at(MaxHistoryEntryLength - 1).isHighSurrogate()
                && entry.at(MaxHistoryEntryLength).isLowSurrogate();
            entry.truncate(MaxHistoryEntryLength - (splitsPair ? 1 : 0));
        }
    }
    return entries;
}

void SaveHistoryFile(const QString& path, const QStringList& entries)
{
    const QByteArray bytes = HistoryFileBytes(entries);
    const SafeFolder folder(FolderOf(path));
    OpenFolder(folder, path);
    const QString name = QFileInfo(path).fileName();
    // A link is only ever replaced, never written through; the check is for the message.
    RefuseUnsafeFile(path, folder.IsOpen() ? folder.Kind(name) : EntryKind::Missing);
    const int error = folder.Replace(name, bytes);
    if (error != 0)
        throw EFCreateError::ForPath(path, error);
}

} // namespace brev::ui
