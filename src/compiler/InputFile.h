#pragma once

#include <QByteArray>
#include <QString>

namespace brev {

// The bytes of an input file, inflated through zlib when they are gzip data (.gz, and .dz, which
// is gzip with a random-access table in its extra field). Raises BuildError naming the file when
// it cannot be read or its compressed data is corrupt or truncated.
QByteArray ReadInputFile(const QString& path);

// Decodes UTF-8 without a mark (a leading mark is dropped); raises BuildError naming the file and
// the line of the first malformed sequence.
QString DecodeUtf8Strict(const QByteArray& bytes, const QString& path);

}  // namespace brev
