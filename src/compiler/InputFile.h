#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace brev {

// The bytes of an input file, inflated through zlib when they are gzip data (.gz, and .dz, which
// is gzip with a random-access table in its extra field). Raises BuildError naming the file when
// it cannot be read or its compressed data is corrupt or truncated.
QByteArray ReadInputFile(const QString& path);

// Decodes UTF-8 without a mark (a leading mark is dropped); raises BuildError naming the file and
// the line of the first malformed sequence.
QString DecodeUtf8Strict(const QByteArray& bytes, const QString& path);
// Where the first malformed, overlong or surrogate sequence starts, or -1 when there is none.
qsizetype FirstBadUtf8(QByteArrayView bytes);

}  // namespace brev
