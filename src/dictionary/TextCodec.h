#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace brev {

// How the word list and the history file are decoded: a byte-order mark picks
// UTF-16LE (FF FE), UTF-16BE (FE FF) or UTF-8 (EF BB BF), tested in that order, and is dropped;
// without one the bytes are Windows-1251, the Cyrillic 8-bit code page. Only the first
// mark is dropped: a U+FEFF after it is text.
// A U+0000 ends the text.
QString DecodeText(QByteArrayView bytes);
inline constexpr QByteArrayView Utf16LeMark("\xFF\xFE", 2);
inline constexpr QByteArrayView Utf16BeMark("\xFE\xFF", 2);
inline constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF", 3);

// Windows-1251, both ways. Characters outside it encode as '?'.
QString DecodeWindows1251(QByteArrayView bytes);
QByteArray EncodeWindows1251(QStringView text);
// Writes the byte of each character to out, up to the first character outside Windows-1251;
// returns how many it wrote (text.size() when all fit).
qsizetype EncodeWindows1251(QStringView text, char* out);
// True when every character of the text has a Windows-1251 byte.
bool FitsWindows1251(QStringView text);

// Where the lines of a text lie: a line ends at CR, at LF or at CR LF (one CR and then one LF
// are consumed, so LF CR ends a line and yields an empty one); a line end at the very end of the
// text adds no empty line.
struct LineSpan {
    qsizetype start;
    qsizetype length;
};
std::vector<LineSpan> SplitLines(QStringView text);

// The lines of DecodeText(bytes) as SplitLines cuts them, each a string of its own. The bytes are
// cut into lines before they are decoded, line by line, so the whole text never exists at once.
QStringList DecodeLines(QByteArrayView bytes);

// Reads a whole file; raises EFOpenError when it cannot be opened or read.
QByteArray ReadWholeFile(const QString& path);

} // namespace brev
