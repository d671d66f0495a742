#pragma once

#include "dictionary/Dictionary.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace brev::test {

struct Entry {
    QString headword;
    QString article;
};

// Writes the three dictionary files from a few lines of C++: the word list as UTF-16LE with its
// mark and CR LF line ends, the article file with FF FE in its first two bytes, and, when asked,
// a letter index computed from the headwords' first letters (entries taken as grouped by key).
class TempDictionary {
public:
    explicit TempDictionary(const std::vector<Entry>& entries, bool withLetterIndex = false);

    // The folder that holds brev/; a Dictionary with this Root reads these files.
    QString Root() const { return dir_.path(); }
    QString Path(const QString& name) const { return dir_.path() + u'/' + name; }

    void WriteFile(const QString& relativePath, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& relativePath) const;

    // The raw parts, for tests that build broken files on purpose.
    static QByteArray ArticleFileBytes(const std::vector<Entry>& entries, std::vector<qint64>* endOffsets = nullptr);
    static QByteArray WordListBytes(const std::vector<Entry>& entries, const std::vector<qint64>& endOffsets);
    static LetterIndex ComputeLetterIndex(const std::vector<Entry>& entries);

private:
    QTemporaryDir dir_;
};

// A dictionary object over the folder, opened the way the viewer opens it.
std::unique_ptr<Dictionary> OpenDictionary(const QString& root, bool articles = true);

} // namespace brev::test
