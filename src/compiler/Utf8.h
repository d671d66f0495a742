#pragma once

#include <QByteArrayView>
#include <QString>

namespace brev::Utf8 {

// Every decoder of the builder reads UTF-8 through these, so they agree on what is valid: no
// overlong forms, no surrogates, nothing past U+10FFFF.

// The code point that starts at p, moving p past it; -1 (p unchanged) when the sequence there is
// not valid.
int Next(const uchar*& p, const uchar* end);

// Where the first invalid sequence starts, or -1 when there is none.
qsizetype FirstBad(QByteArrayView bytes);

// How much of the bytes ends between sequences: all but a sequence that the end cuts short (at
// most three bytes), for text read in pieces.
qsizetype CompletePrefix(QByteArrayView bytes);

// Raises BuildError "PATH:LINE: not valid UTF-8" for the line of the first invalid sequence.
void Check(QByteArrayView bytes, const QString& path, qint64 firstLine = 1);

// The text of valid UTF-8 (a leading byte-order mark is kept); raises BuildError "WHERE: not valid
// UTF-8" otherwise.
QString Decode(QByteArrayView bytes, const QString& where);
// Likewise into `out`, reusing its storage; false (out unspecified) when the bytes are not valid.
bool DecodeInto(QByteArrayView bytes, QString& out);

// The text of bytes that should be UTF-8 but may hold stray bytes of another encoding: valid
// sequences decode as UTF-8, and each byte of an invalid one as Windows-1252, or as U+FFFD where
// Windows-1252 leaves the byte undefined. How the bad bytes were read, for a warning.
enum class Recoded { None, Windows1252, Replaced };
QString DecodeLenient(QByteArrayView bytes, Recoded* how);

struct Measure {
    qint64 units = 0; // UTF-16 code units the text decodes to
    bool valid = true;
    bool nul = false; // holds U+0000
};
// Checks and counts in one pass, fast on ASCII and Cyrillic. With `escapes` (TSV articles, which
// are HTML), \n stands for <br> (four units), \t for a tab and \\ for a backslash.
Measure Scan(const uchar* p, const uchar* end, bool escapes);

// Decodes UTF-8 that Scan accepted, escapes as it counted them, and returns the end of what it
// wrote. It writes at most two units per input byte and reads nothing past `end`, whatever the
// bytes are, so a file changed since the scan cannot make it overrun; the caller compares counts.
char16_t* DecodeScanned(const uchar* p, const uchar* end, bool escapes, char16_t* out);

} // namespace brev::Utf8
