#include "History.h"

#include "SearchBox.h"
#include "TextCompare.h"

#include "dictionary/Exceptions.h"
#include "dictionary/StringList.h"
#include "dictionary/TextCodec.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace brev::ui {

namespace {

QByteArray EncodeEntries(const QStringList& entries, bool utf8)
{
    QByteArray bytes;
    if (utf8)
        bytes.append("\xEF\xBB\xBF");
    for (const QString& entry : entries) {
        bytes.append(utf8 ? entry.toUtf8() : EncodeWindows1251(entry));
        bytes.append("\r\n");
    }
    return bytes;
}

QByteArray HistoryFileBytes(const QStringList& entries)
{
    const bool fits = std::all_of(entries.begin(), entries.end(), [](const QString& e) { return FitsWindows1251(e); });
    if (!fits)
        return EncodeEntries(entries, true);
    // A first entry that begins «яю», «юя» or «п»ї» would begin the file with FF FE, FE FF or
    // EF BB BF, which read back as a byte-order mark: such a history takes the lossless form too.
    QByteArray bytes = EncodeEntries(entries, false);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF"))
        bytes = EncodeEntries(entries, true);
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

void AddToHistory(SearchBox& box, const QString& headword)
{
    if (box.ItemCount() == 0) {
        box.AddItem(headword);
        return;
    }
    box.InsertItem(0, headword);
    for (qint32 k = 1; k < box.ItemCount(); ++k) {
        if (SameTextIgnoringCase(box.Item(k), headword)) {
            box.SetItemIndex(0);
            box.DeleteItem(k);
            box.CaretToEnd();
            return;
        }
    }
    if (box.ItemCount() > HistoryLimit)
        box.DeleteItem(HistoryLimit);
}

} // namespace brev::ui
