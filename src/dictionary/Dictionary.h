#pragma once

#include "FileLayout.h"
#include "FileMapping.h"
#include "LetterIndex.h"
#include "StringList.h"

#include <QString>

#include <memory>
#include <optional>

namespace brev {

// One dictionary: its files, the word list in memory, the article file mapping and the letter
// index. Paths are DictName/DictName.ext under Root, which is empty for the current directory.
//
// The operations raise the store's exceptions and catch none. Call order: LoadWordList,
// OpenArticleFile, then ReadArticle any number of times, then CloseArticleFile.
class Dictionary {
public:
    explicit Dictionary(std::unique_ptr<FileMapping> mapping = MakePosixFileMapping());
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    QString Root;
    QString DictName = QStringLiteral("brev");
    StringList WordList;
    qint64 AllocGranularity = 0;
    qint64 ArticleFileSize = 0;
    brev::LetterIndex LetterIndex {};
    bool IndexedMode = false;

    // "brev/brev.ogl" and so on.
    QString WordListPath() const { return DataPath(WordListExtension); }
    QString ArticlePath() const { return DataPath(ArticleFileExtension); }
    QString LetterIndexPath() const { return DataPath(LetterIndexExtension); }

    // Raises EFOpenError.
    void LoadWordList();
    // The word list LoadWordList puts in place, for a caller that puts it there later.
    StringList ReadWordList() const;
    // Raises EMMFError "Ошибка открытия файла" or Exception "Объект отображения не создан".
    void OpenArticleFile();
    bool ArticleFileOpen() const { return mappingOpen_; }
    // Raises EConvertError, EStringListError or Exception "ошибка отображения данных"; and an
    // Exception naming the entry when the article does not lie inside its view.
    QString ReadArticle(qint32 index);
    void CloseArticleFile();

    // Sets IndexedMode when the letter index file exists and reads it. Raises EInOutError.
    void ReadLetterIndex();

    // The first entry whose headword begins with the normalised text, or none.
    std::optional<qint32> FindHeadword(QStringView text) const;

    qint32 Count() const { return WordList.Count(); }
    QStringView Headword(qint32 index) const { return WordList.Names(index); }
    // The end offset of an entry, converted afresh on every call. Raises EConvertError.
    qint32 EndOffset(qint32 index) const;

    // The range FindHeadword scans for a normalised, non-empty text: {First, Last}, or none
    // when the letter's range is empty.
    std::optional<LetterRange> RangeFor(QStringView normalised) const;

private:
    QString DataPath(QLatin1String extension) const;

    std::unique_ptr<FileMapping> mapping_;
    bool mappingOpen_ = false;
};

// True when the path names something that exists and is not a folder.
bool FileExists(const QString& path);

} // namespace brev
