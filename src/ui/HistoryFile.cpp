#include "HistoryFile.h"

#include "dictionary/Exceptions.h"
#include "dictionary/MappedFile.h"
#include "dictionary/TextCodec.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringEncoder>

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

[[noreturn]] void ThrowCannotCreate(const QString& path, const QString& reason)
{
    throw EFCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), reason));
}

} // namespace

QStringList LoadHistoryFile(const QString& path)
{
    const MappedFile file(path);
    return DecodeLines(file.Bytes());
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
