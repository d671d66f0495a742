#include "TsvImporter.h"

#include "BuildError.h"
#include "DictionaryBuilder.h"
#include "InputFile.h"
#include "InputLimits.h"
#include "LineSplitter.h"
#include "Utf8.h"

#include <QChar>

#include <cstring>

namespace brev {

namespace {

// Whether the line is only white space as QChar::isSpace sees it. Bytes that are not UTF-8 count
// as text: the line is then looked at, and the error found.
bool IsBlank(QByteArrayView line)
{
    const auto* p = reinterpret_cast<const uchar*>(line.data());
    const uchar* end = p + line.size();
    while (p < end) {
        const int c = Utf8::Next(p, end);
        if (c < 0 || c > 0xFFFF || !QChar(char16_t(c)).isSpace())
            return false;
    }
    return true;
}

// memchr finds the next break many bytes at a time; counting byte by byte takes several times
// longer over a large file.
qsizetype CountLineBreaks(QByteArrayView bytes)
{
    qsizetype count = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!p)
            break;
        ++count;
        ++p;
    }
    return count;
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
    builder.Reserve(CountLineBreaks(all) + 1);
    LineSplitter<char> lines(all.sliced(mark), kMaxArticle);
    try {
        while (lines.Next()) {
            const QByteArrayView line = lines.Line();
            if (lines.TooLong())
                throw BuildError(QStringLiteral("%1: a line longer than %2 MiB")
                                     .arg(builder.Where(source, lines.Number()))
                                     .arg(kMaxArticle >> 20));
            if (IsBlank(line))
                continue;
            const qsizetype lineStart = mark + lines.Offset();
            const qsizetype lineEnd = lineStart + line.size();
            const qsizetype tab = line.indexOf('\t');
            if (tab < 0)
                throw BuildError(QStringLiteral("%1: no tab between headword and article")
                                     .arg(builder.Where(source, lines.Number())));
            if (tab > kMaxHeadwordLine)
                throw BuildError(QStringLiteral("%1: a headword longer than %2 MiB")
                                     .arg(builder.Where(source, lines.Number()))
                                     .arg(kMaxHeadwordLine >> 20));
            // Trimmed as TrimControl trims: bytes up to U+0020 are never part of a longer sequence.
            qsizetype headStart = lineStart;
            qsizetype headEnd = lineStart + tab;
            while (headStart < headEnd && text[headStart] <= 0x20)
                ++headStart;
            while (headEnd > headStart && text[headEnd - 1] <= 0x20)
                --headEnd;
            const qsizetype bodyStart = lineStart + tab + 1;
            builder.AddEscapedUtf8(
                block, headStart, headEnd - headStart, bodyStart, lineEnd - bodyStart, source, lines.Number());
        }
    } catch (const BuildError&) {
        // Zeros in place of a file cut short make any error; name the cause instead.
        builder.CheckAdoptedIntact(block);
        // Text that is not UTF-8 is named first, wherever it is in the file, as when the whole
        // file was decoded before its lines were read.
        Utf8::Check(all.sliced(mark), path);
        throw;
    }
}

} // namespace brev
