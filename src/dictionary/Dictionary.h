#pragma once

#include "FileLayout.h"
#include "FileMapping.h"
#include "LetterIndex.h"
#include "StringList.h"

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace brev {

// One dictionary: its files, the word list in memory, the article file mapping and the letter
// index. Paths are DictName/DictName.ext under Root, which is empty for the current directory.
//
// The operations raise the store's exceptions and catch none. A dictionary to read from comes
// from Open (or DictionaryOpening, for a caller with work of its own while the word list loads);
// the steps stay public for the tests and fuzzers that take them one at a time.
class Dictionary {
public:
    // The granularity of article views is the mapping's, fixed here, so no view is ever computed
    // from a granularity that was never set.
    explicit Dictionary(std::unique_ptr<FileMapping> mapping = MakePosixFileMapping());
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    QString Root;
    QString DictName = QStringLiteral("brev");
    StringList WordList;
    const qint64 AllocGranularity;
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
    // Calls `read` with the whole article file in one view, for the validator. Raises Exception
    // "ошибка отображения данных" when the view cannot be made or the file is cut short while it
    // is read.
    void ReadWholeArticleFile(const std::function<void(QByteArrayView)>& read);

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

    // The one open sequence: the letter index, the word list and the article file of the
    // dictionary under root, ready to read. Raises the messages of those steps, in that order;
    // withArticles false stops before the article file, for commands that read only the list.
    static std::unique_ptr<Dictionary> Open(
        const QString& root, bool withArticles = true, std::unique_ptr<FileMapping> mapping = MakePosixFileMapping());

private:
    QString DataPath(QLatin1String extension) const;

    std::unique_ptr<FileMapping> mapping_;
    bool mappingOpen_ = false;
};

// Dictionary::Open in its steps, for the viewer: the word list loads on a worker thread while the
// caller goes on with work of its own, and each step's error comes when that step is taken.
class DictionaryOpening {
public:
    // Reads the letter index. Raises EInOutError.
    explicit DictionaryOpening(const QString& root, std::unique_ptr<FileMapping> mapping = MakePosixFileMapping());
    ~DictionaryOpening();
    DictionaryOpening(const DictionaryOpening&) = delete;
    DictionaryOpening& operator=(const DictionaryOpening&) = delete;

    // Both the word list and the article file exist.
    bool FilesFound() const;
    // Starts reading the word list on a worker thread. Nothing writes the paths meanwhile.
    void StartWordList();
    // Hands the dictionary over with its word list in place (read now if StartWordList was not
    // called; raises EFOpenError); the article file, the last step, is the caller's to open.
    std::unique_ptr<Dictionary> WithWordList();
    // Hands the dictionary over as far as it got, for a caller that stops here: the letter index
    // read, no word list, no article file.
    std::unique_ptr<Dictionary> LetterIndexOnly() { return std::move(dict_); }

private:
    std::unique_ptr<Dictionary> dict_;
    std::future<StringList> words_;
};

// True when the path names something that exists and is not a folder.
bool FileExists(const QString& path);

} // namespace brev
