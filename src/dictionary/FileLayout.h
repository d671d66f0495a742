#pragma once

#include <QChar>
#include <QLatin1String>
#include <QtGlobal>

namespace brev {

// The layout of the word list and the article file, shared by the reader, the checker and the
// builder. The letter index file's layout is LetterIndex's.

// The files of a dictionary are DictName/DictName plus these.
inline constexpr QLatin1String WordListExtension(".ogl");
inline constexpr QLatin1String ArticleFileExtension(".uvs");
inline constexpr QLatin1String LetterIndexExtension(".dvc");

// Word list: one line per entry, HEADWORD U+2030 END-OFFSET. The reader takes any of the byte-order
// marks DecodeText knows and any line end SplitLines knows; the builder writes UTF-16LE after its
// mark, with CR LF after every line.
inline constexpr QChar WordListSeparator { char16_t(0x2030) };
inline constexpr QLatin1String WordListLineEnd("\r\n");
inline constexpr char16_t ByteOrderMark = 0xFEFF; // FF FE in UTF-16LE

// The longest headword a dictionary may hold, in UTF-16 code units. A headword is a word or a
// phrase; longer text is a broken input, and would only slow every search that reaches it.
inline constexpr qsizetype MaxHeadwordLength = 4096;

// Article file: ArticleFileHeaderBytes that belong to no article (the builder writes the
// UTF-16LE byte-order mark there), then each article as UTF-16LE code units ended by one 0x0000
// unit. An entry's end offset is the byte offset of its terminator.
inline constexpr qint64 ArticleFileHeaderBytes = 2;
inline constexpr qint64 TerminatorBytes = 2;
// Where an article's text begins, given the end offset of the article before it; the first
// article begins as if a terminator lay at EndOffsetBeforeFirst.
inline constexpr qint64 EndOffsetBeforeFirst = 0;
constexpr qint64 ArticleStart(qint64 previousEndOffset)
{
    return previousEndOffset + TerminatorBytes;
}
static_assert(ArticleStart(EndOffsetBeforeFirst) == ArticleFileHeaderBytes);

} // namespace brev
