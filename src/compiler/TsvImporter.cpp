#include "TsvImporter.h"

#include "BuildError.h"
#include "DictionaryBuilder.h"
#include "InputFile.h"
#include "InputLimits.h"
#include "InputStream.h"
#include "LineSplitter.h"
#include "Utf8.h"

#include <QChar>

#include <cstring>

namespace brev {

namespace {

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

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

// One line's card: the headword and the body as offsets into the line, trimmed as TrimControl
// trims (bytes up to U+0020 are never part of a longer sequence). Raises BuildError for a line
// that is no card.
struct Card {
    qsizetype headStart;
    qsizetype headEnd;
    qsizetype bodyStart;
};

Card CardOf(const LineSplitter<char>& lines, DictionaryBuilder& builder, int source)
{
    const QByteArrayView line = lines.Line();
    if (lines.TooLong())
        throw BuildError(QStringLiteral("%1: a line longer than %2 MiB")
                             .arg(builder.Where(source, lines.Number()))
                             .arg(kMaxArticle >> 20));
    const qsizetype tab = line.indexOf('\t');
    if (tab < 0)
        throw BuildError(
            QStringLiteral("%1: no tab between headword and article").arg(builder.Where(source, lines.Number())));
    if (tab > kMaxHeadwordLine)
        throw BuildError(QStringLiteral("%1: a headword longer than %2 MiB")
                             .arg(builder.Where(source, lines.Number()))
                             .arg(kMaxHeadwordLine >> 20));
    const auto* text = reinterpret_cast<const uchar*>(line.data());
    Card card { 0, tab, tab + 1 };
    while (card.headStart < card.headEnd && text[card.headStart] <= 0x20)
        ++card.headStart;
    while (card.headEnd > card.headStart && text[card.headEnd - 1] <= 0x20)
        --card.headEnd;
    return card;
}

// A compressed file, read as a stream: each card's line is copied into the builder, where it
// waits for the write as the lines of a plain file wait in the file itself.
void ImportTsvStream(InputStream& input, DictionaryBuilder& builder, int source)
{
    char mark[3];
    if (input.Read(mark, 3) != 3 || QByteArrayView(mark, 3) != kByteOrderMark)
        input.Rewind();
    LineSplitter<char> lines([&](char* out, qsizetype room) { return input.Read(out, room); }, kMaxArticle);
    while (lines.Next()) {
        if (!lines.TooLong() && IsBlank(lines.Line()))
            continue;
        const Card card = CardOf(lines, builder, source);
        const QByteArrayView line = lines.Line();
        const auto [block, at] = builder.KeepUtf8(line, input.Path());
        builder.AddEscapedUtf8(block, at + card.headStart, card.headEnd - card.headStart, at + card.bodyStart,
            line.size() - card.bodyStart, source, lines.Number());
    }
}

} // namespace

void ImportTsv(const QString& path, DictionaryBuilder& builder)
{
    const int source = builder.AddSource(path, DictionaryBuilder::Unit::Line);
    auto file = std::make_unique<MappedInput>(path);
    if (file->IsGzip()) {
        InputStream input(std::move(file), builder.MaxInflated());
        try {
            ImportTsvStream(input, builder, source);
        } catch (const BuildError&) {
            // As below; a stream that broke is named as it is.
            input.CheckIntact();
            if (input.Failed())
                throw;
            input.Rewind();
            char mark[3];
            if (input.Read(mark, 3) != 3 || QByteArrayView(mark, 3) != kByteOrderMark)
                input.Rewind();
            const qint64 line = FirstBadUtf8Line(input);
            if (line >= 0)
                throw BuildError(QStringLiteral("%1:%2: not valid UTF-8").arg(path).arg(line));
            throw;
        }
        return;
    }
    // The articles stay in the input's bytes, which are decoded once, as the article file is
    // written.
    const int block = builder.AdoptUtf8(std::make_unique<InputBytes>(std::move(file)));
    QByteArrayView all = builder.AdoptedBytes(block);
    const qsizetype mark = all.startsWith(kByteOrderMark) ? 3 : 0;
    builder.Reserve(CountLineBreaks(all) + 1);
    LineSplitter<char> lines(all.sliced(mark), kMaxArticle);
    try {
        while (lines.Next()) {
            if (!lines.TooLong() && IsBlank(lines.Line()))
                continue;
            const Card card = CardOf(lines, builder, source);
            const qsizetype lineStart = mark + qsizetype(lines.Offset());
            builder.AddEscapedUtf8(block, lineStart + card.headStart, card.headEnd - card.headStart,
                lineStart + card.bodyStart, lines.Line().size() - card.bodyStart, source, lines.Number());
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
