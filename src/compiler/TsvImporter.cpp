#include "TsvImporter.h"

#include "BuildError.h"
#include "DictionaryBuilder.h"
#include "InputFile.h"

#include <QChar>

#include <cstring>

namespace brev {

namespace {

// Whether the line is only white space as QChar::isSpace sees it. Bytes that are not UTF-8 count
// as text: the line is then looked at, and the error found.
bool IsBlank(const uchar* p, const uchar* end)
{
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            if (b != ' ' && (b < '\t' || b > '\r'))
                return false;
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            if (!QChar(char16_t((b & 0x1F) << 6 | (p[1] & 0x3F))).isSpace())
                return false;
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const char16_t c = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            if (c < 0x800 || !QChar(c).isSpace())
                return false;
            p += 3;
        } else {
            return false; // malformed, or past the Basic Multilingual Plane: never a space
        }
    }
    return true;
}

} // namespace

void ImportTsv(const QString& path, DictionaryBuilder& builder)
{
    const int source = builder.AddSource(path, DictionaryBuilder::Unit::Line);
    // The articles stay in the input's bytes, which are decoded once, as the article file is
    // written.
    const int block = builder.AdoptUtf8(std::make_unique<InputBytes>(path));
    QByteArrayView all = builder.AdoptedBytes(block);
    const qsizetype mark = all.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const auto* text = reinterpret_cast<const uchar*>(all.data());
    const qsizetype size = all.size();
    qint64 lines = 1;
    for (const uchar* p = text; (p = static_cast<const uchar*>(std::memchr(p, '\n', size_t(text + size - p)))); ++p)
        ++lines;
    builder.Reserve(lines);
    qint64 lineNumber = 0;
    try {
        qsizetype from = mark;
        while (from < size) {
            ++lineNumber;
            const void* newline = std::memchr(text + from, '\n', size_t(size - from));
            const qsizetype lineStart = from;
            qsizetype lineEnd = newline ? static_cast<const uchar*>(newline) - text : size;
            from = lineEnd + 1;
            if (lineEnd > lineStart && text[lineEnd - 1] == '\r')
                --lineEnd;
            if (IsBlank(text + lineStart, text + lineEnd))
                continue;
            const void* tabAt = std::memchr(text + lineStart, '\t', size_t(lineEnd - lineStart));
            if (!tabAt)
                throw BuildError(
                    QStringLiteral("%1: no tab between headword and article").arg(builder.Where(source, lineNumber)));
            const qsizetype tab = static_cast<const uchar*>(tabAt) - text;
            // Trimmed as TrimControl trims: bytes up to U+0020 are never part of a longer sequence.
            qsizetype headStart = lineStart;
            qsizetype headEnd = tab;
            while (headStart < headEnd && text[headStart] <= 0x20)
                ++headStart;
            while (headEnd > headStart && text[headEnd - 1] <= 0x20)
                --headEnd;
            builder.AddEscapedUtf8(
                block, headStart, headEnd - headStart, tab + 1, lineEnd - tab - 1, source, lineNumber);
        }
    } catch (const BuildError&) {
        // Zeros in place of a file cut short make any error; name the cause instead.
        builder.CheckAdoptedIntact(block);
        // Text that is not UTF-8 is named first, wherever it is in the file, as when the whole
        // file was decoded before its lines were read.
        CheckUtf8(all.sliced(mark), path);
        throw;
    }
}

} // namespace brev
