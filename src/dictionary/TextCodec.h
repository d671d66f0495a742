#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

namespace brev {

// Text files are read the way the classic string list reads them: a byte-order mark picks
// UTF-16LE (FF FE), UTF-16BE (FE FF) or UTF-8 (EF BB BF), tested in that order, and is dropped;
// without one the bytes are Windows-1251, which stands for the system's 8-bit code page. Only the
// first mark is dropped: a U+FEFF after it is text.
// A U+0000 ends the text.
QString DecodeText(QByteArrayView bytes);

// Windows-1251, both ways. Characters outside it encode as '?'.
QString DecodeWindows1251(QByteArrayView bytes);
QByteArray EncodeWindows1251(QStringView text);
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

// Reads a whole file; raises EFOpenError when it cannot be opened or read.
QByteArray ReadWholeFile(const QString& path);

} // namespace brev
