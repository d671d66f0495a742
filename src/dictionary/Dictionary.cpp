#include "Dictionary.h"

#include "Exceptions.h"
#include "FileLayout.h"
#include "MappingGuard.h"
#include "RegularFile.h"
#include "Search.h"
#include "StrToInt.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace brev {

bool FileExists(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Dictionary::Dictionary(std::unique_ptr<FileMapping> mapping)
    : AllocGranularity(mapping->Granularity())
    , mapping_(std::move(mapping))
{
}

std::unique_ptr<Dictionary> Dictionary::Open(
    const QString& root, bool withArticles, std::unique_ptr<FileMapping> mapping)
{
    DictionaryOpening opening(root, std::move(mapping));
    std::unique_ptr<Dictionary> dict = opening.WithWordList();
    if (withArticles)
        dict->OpenArticleFile();
    return dict;
}

DictionaryOpening::DictionaryOpening(const QString& root, std::unique_ptr<FileMapping> mapping)
    : dict_(std::make_unique<Dictionary>(std::move(mapping)))
{
    dict_->Root = root;
    dict_->ReadLetterIndex();
}

DictionaryOpening::~DictionaryOpening()
{
    // A load still running reads dict_'s paths: it ends before they go.
    if (words_.valid())
        words_.wait();
}

bool DictionaryOpening::FilesFound() const
{
    return FileExists(dict_->WordListPath()) && FileExists(dict_->ArticlePath());
}

void DictionaryOpening::StartWordList()
{
    const Dictionary* dict = dict_.get();
    words_ = std::async(std::launch::async, [dict] { return dict->ReadWordList(); });
}

std::unique_ptr<Dictionary> DictionaryOpening::WithWordList()
{
    dict_->WordList = words_.valid() ? words_.get() : dict_->ReadWordList();
    return std::move(dict_);
}

Dictionary::~Dictionary()
{
    CloseArticleFile();
}

QString Dictionary::DataPath(QLatin1String extension) const
{
    QString path = DictName + u'/' + DictName + extension;
    return Root.isEmpty() ? path : Root + u'/' + path;
}

void Dictionary::LoadWordList()
{
    // A load that fails leaves the list as it was.
    WordList = ReadWordList();
}

StringList Dictionary::ReadWordList() const
{
    // The separator is known before the lines are made, so they are split at it in the same pass.
    StringList loaded;
    loaded.SetNameValueSeparator(WordListSeparator);
    loaded.LoadFromFile(WordListPath());
    return loaded;
}

void Dictionary::OpenArticleFile()
{
    qint64 size = 0;
    switch (mapping_->Open(ArticlePath(), &size)) {
    case FileMapping::OpenResult::CannotOpen:
        throw EMMFError(QStringLiteral("Ошибка открытия файла"));
    case FileMapping::OpenResult::CannotMap:
        throw Exception(QStringLiteral("Объект отображения не создан"));
    case FileMapping::OpenResult::Ok:
        break;
    }
    ArticleFileSize = size;
    mappingOpen_ = true;
}

void Dictionary::CloseArticleFile()
{
    if (mappingOpen_)
        mapping_->Close();
    mappingOpen_ = false;
}

namespace {

Exception MappingFailed()
{
    return Exception(QStringLiteral("ошибка отображения данных"));
}

} // namespace

void Dictionary::ReadWholeArticleFile(const std::function<void(QByteArrayView)>& read)
{
    const std::byte* view = mappingOpen_ ? mapping_->MapView(0, 0) : nullptr;
    if (!view)
        throw MappingFailed();
    bool faulted = false;
    try {
        // A file cut short while it is read shows zeros past its new end; say so, not what the
        // zeros seem to show.
        const MappingGuard guard(view, size_t(ArticleFileSize));
        read(QByteArrayView(reinterpret_cast<const char*>(view), ArticleFileSize));
        faulted = guard.Faulted();
    } catch (...) {
        mapping_->UnmapView(view);
        throw;
    }
    mapping_->UnmapView(view);
    if (faulted)
        throw MappingFailed();
}

qint32 Dictionary::EndOffset(qint32 index) const
{
    return StrToInt(WordList.Values(index));
}

QString Dictionary::ReadArticle(qint32 index)
{
    // G: the granularity views start at. A: the end offset of the entry before (0 for the first);
    // the text starts 2 bytes after it. S: where the view starts, A rounded down to a multiple of
    // G. L: the article's extent, from A to its own end offset. N: the view's length in granules,
    // V in bytes (0: up to the end of the file). P: where A lies in the view.
    const qint64 G = AllocGranularity;
    const qint64 A = index == 0 ? EndOffsetBeforeFirst : qint64(EndOffset(index - 1));
    const qint64 S = A < G ? 0 : (A / G) * G;
    const qint64 L
        = index == 0 ? qint64(EndOffset(0)) : qint64(qint32(quint32(EndOffset(index)) - quint32(EndOffset(index - 1))));
    const qint64 N = L < G ? 2 : L / G + 2;
    qint64 V = N * G;
    if (A + V + 1000 > ArticleFileSize)
        V = 0;
    const qint64 P = index == 0 ? 0 : A - S;

    // A view that starts at or past the end of the file, or reaches past it, fails as a view
    // that cannot be mapped: the kernel would map it, and a touch past the end of the file would
    // kill the process.
    if (!mappingOpen_ || S >= ArticleFileSize || (V != 0 && S + V > ArticleFileSize))
        throw MappingFailed();
    const std::byte* view = mapping_->MapView(S, V);
    if (!view)
        throw MappingFailed();
    const qint64 viewLength = V != 0 ? V : ArticleFileSize - S;
    // Another program may cut the file short while it is mapped: the read then sees zeros, and
    // the entry fails as a view that could not be mapped.
    const MappingGuard guard(view, size_t(viewLength));

    // The file may break its own invariants; never read outside the view.
    const qint64 begin = P + TerminatorBytes;
    qint64 end = -1;
    if (begin >= 0) {
        for (qint64 at = begin; at + TerminatorBytes <= viewLength; at += 2) {
            if (view[at] == std::byte { 0 } && view[at + 1] == std::byte { 0 }) {
                end = at;
                break;
            }
        }
    }
    if (guard.Faulted()) {
        mapping_->UnmapView(view);
        throw MappingFailed();
    }
    if (end < 0) {
        mapping_->UnmapView(view);
        throw Exception(QStringLiteral("Статья %1 повреждена: её начало или конец лежит вне файла статей").arg(index));
    }
    QString text((end - begin) / 2, Qt::Uninitialized);
    std::memcpy(text.data(), view + begin, size_t(end - begin));
    const bool faulted = guard.Faulted();
    mapping_->UnmapView(view);
    if (faulted)
        throw MappingFailed();
    // The file is little-endian; so is every machine we build for, but say it once.
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        for (QChar& c : text)
            c = QChar(qFromLittleEndian(c.unicode()));
    return text;
}

void Dictionary::ReadLetterIndex()
{
    const QString path = LetterIndexPath();
    if (!FileExists(path))
        return;
    IndexedMode = true;
    // Something that is not a regular file (a FIFO, a device) is no letter index file: it is
    // reported as a file that vanished before it was opened.
    const RegularFile file = OpenRegularFile(path);
    if (file.fd < 0)
        throw EInOutError::FromCode(file.error != 0 ? IoCodeFromErrno(file.error) : IoCode::FileNotFound);
    const int fd = file.fd;
    char raw[brev::LetterIndex::FileSize];
    qint64 got = 0;
    int readError = 0;
    while (got < brev::LetterIndex::FileSize) {
        const ssize_t n = ::read(fd, raw + got, size_t(brev::LetterIndex::FileSize - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readError = errno;
        if (n <= 0)
            break;
        got += n;
    }
    // Whatever was read stays in the record, as a partial read leaves it.
    LetterIndex = brev::LetterIndex::FromBytes(QByteArrayView(raw, got));
    const int closeResult = ::close(fd);
    if (readError != 0)
        throw EInOutError::FromCode(IoCodeFromErrno(readError));
    if (got < brev::LetterIndex::FileSize)
        throw EInOutError::FromCode(IoCode::ReadBeyondEnd);
    if (closeResult != 0)
        throw EInOutError::FromCode(IoCodeFromErrno(errno));
}

std::optional<LetterRange> Dictionary::RangeFor(QStringView T) const
{
    if (!IndexedMode)
        return LetterRange { 0, Count() - 1 };
    const LetterRange range = LetterIndex.Slot(brev::LetterIndex::SlotFor(T));
    if (range.First == -1)
        return std::nullopt;
    return range;
}

std::optional<qint32> Dictionary::FindHeadword(QStringView text) const
{
    const QString T = NormaliseSearchText(text);
    if (T.isEmpty())
        return std::nullopt;
    const std::optional<LetterRange> range = RangeFor(T);
    if (!range || range->Last < range->First)
        return std::nullopt;
    return WordList.FindNamePrefix(T, range->First, range->Last);
}

} // namespace brev
