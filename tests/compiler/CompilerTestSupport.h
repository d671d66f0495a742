#pragma once

#include "compiler/DictionaryBuilder.h"
#include "dictionary/Dictionary.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace brev::test {

// gzip framing around the bytes, as gzip and dictzip write it.
QByteArray Gzip(const QByteArray& bytes);
// The bytes as dictzip writes them: chunks of `chunkLength` bytes, each compressed on its own
// (at `level`, 0 for stored blocks), their sizes in the header's "RA" field, and the deflate data
// ended by a few bytes after the last chunk, outside the table, as dictzip ends it.
QByteArray Dictzip(const QByteArray& bytes, int chunkLength = 58315, int level = 9);

// The message of the BuildError that run raises, or "<no error>".
QString BuildErrorOf(const std::function<void()>& run);

void WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

// A builder's output in a temporary folder, opened the way the viewer opens it.
struct BuiltDictionary {
    QTemporaryDir dir;
    std::unique_ptr<Dictionary> dictionary;
    QByteArray articleFile;

    // Builds and opens; the builder's errors propagate.
    void Build(DictionaryBuilder& builder, const BuildOptions& options = {});
    // The problems brevdict check would report, one a line.
    QString CheckProblems() const;
    QString Path(const QString& relative) const { return dir.filePath(relative); }
};

} // namespace brev::test
