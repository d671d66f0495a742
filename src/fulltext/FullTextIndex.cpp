#include "FullTextIndex.h"

#include "EntryLengths.h"
#include "Query.h"
#include "Tokenizer.h"

#include "dictionary/FileLayout.h"
#include "dictionary/MappingGuard.h"
#include "dictionary/PlainText.h"
#include "dictionary/StrToInt.h"
#include "dictionary/StringList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace brev {

namespace {

const char* const kFormatName = "brev-fts";

constexpr qint64 kBuildHashBytes = qint64(16) << 20;

QString InFolder(const QString& folder, const char* name)
{
    return folder + u'/' + QLatin1String(name);
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// What tells one build of a dictionary file from another without reading all of it: its size
// and a hash of blocks spread over it, the first and the last among them.
QString Fingerprint(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FullTextError(QStringLiteral("%1: cannot be read").arg(path));
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr qint64 kBlock = 4096;
    constexpr int kBlocks = 32;
    for (int k = 0; k < kBlocks; ++k) {
        const qint64 at = size <= kBlock ? 0 : (size - kBlock) * k / (kBlocks - 1);
        if (!file.seek(at))
            break;
        hash.addData(file.read(kBlock));
        if (size <= kBlock)
            break;
    }
    return QString::number(size) + u':' + QString::fromLatin1(hash.result().toHex());
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// The temporary file an index is written to; removed unless it was renamed into place.
struct TemporaryIndex {
    QString path;
    sqlite3* db = nullptr;
    ~TemporaryIndex()
    {
        sqlite3_close(db);
        if (!path.isEmpty())
            ::unlink(Native(path).constData());
    }
};

// The markup starts with a tag that breaks the line in the plain text: <br>, or a paragraph,
// block or list item opening or closing.
bool BreaksLineHere(QStringView markup)
{
    qsizetype name = markup.startsWith(u"</") ? 2 : 1;
    qsizetype end = name;
    while (end < markup.size() && markup[end].isLetterOrNumber())
        ++end;
    const QStringView tag = markup.sliced(name, end - name);
    for (const char16_t* breaking : { u"br", u"div", u"p", u"li", u"tr" })
        if (tag.compare(QStringView(breaking), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Past this many UTF-16 units an article is made plain in pieces and handed to the tokenizer piece
// by piece, so that neither its whole plain text nor a UTF-16 copy of it is ever held.
constexpr qsizetype kPiece = qsizetype(1) << 20;
constexpr qsizetype kWholeArticle = 4 * kPiece;

// A long article's plain text as UTF-8, in pieces cut before a tag that breaks the line anyway: the
// words and their order are those of the whole. `passed` is told how far the reading has come.
void PlainPieces(
    QStringView html, const std::function<void(qsizetype)>& passed, const std::function<bool(std::string_view)>& piece)
{
    qsizetype from = 0;
    while (from < html.size()) {
        qsizetype cut = html.size();
        for (qsizetype at = from + kPiece; at < html.size(); ++at) {
            at = html.indexOf(u'<', at);
            if (at < 0)
                break;
            if (BreaksLineHere(html.sliced(at))) {
                cut = at;
                break;
            }
        }
        const QByteArray text = HtmlToPlainText(html.sliced(from, cut - from)).toUtf8() + '\n';
        from = cut;
        passed(from);
        if (!piece(std::string_view(text.constData(), size_t(text.size()))))
            return;
    }
}

bool ReadOnlyError(int error)
{
    return error == EACCES || error == EROFS || error == EPERM;
}

// The SQLite header says how many pages the file holds; a file cut short (or padded) is damaged,
// which SQLite would notice only when a query reaches the missing pages.
bool HeaderMatchesSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return false;
    const auto byte = [&](int i) { return quint32(quint8(header[i])); };
    quint32 pageSize = (byte(16) << 8) | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = (byte(28) << 24) | (byte(29) << 16) | (byte(30) << 8) | byte(31);
    return pageSize >= 512 && pages > 0 && qint64(pageSize) * pages == file.size();
}

} // namespace

void WriteFullTextIndex(const QString& folder, const IndexProgress& progress)
{
    const QString wordListPath = InFolder(folder, "brev.ogl");
    const QString articlePath = InFolder(folder, "brev.uvs");
    const QString indexPath = InFolder(folder, kFullTextFileName);

    StringList words;
    words.SetNameValueSeparator(WordListSeparator);
    words.LoadFromFile(wordListPath);
    const qint32 count = words.Count();

    QFile articles(articlePath);
    if (!articles.open(QIODevice::ReadOnly))
        throw EMMFError(QStringLiteral("Ошибка открытия файла"));
    const qint64 articleBytes = articles.size();
    const uchar* mapped = articleBytes > 0 ? articles.map(0, articleBytes) : nullptr;
    if (articleBytes > 0 && !mapped)
        throw Exception(QStringLiteral("Объект отображения не создан"));
    // Another program may cut the file short while it is read.
    const MappingGuard guard(mapped, size_t(articleBytes));

    TemporaryIndex temporary;
    {
        QByteArray name = Native(indexPath + QStringLiteral(".tmp-XXXXXX"));
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            const int error = errno;
            if (ReadOnlyError(error))
                throw FullTextError(
                    QStringLiteral("%1: the folder cannot be written (%2); the full-text index needs a writable folder")
                        .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
            throw FullTextError(QStringLiteral("%1: cannot create the full-text index: %2")
                                    .arg(indexPath, QString::fromLocal8Bit(std::strerror(error))));
        }
        ::close(fd);
        temporary.path = QFile::decodeName(name);
    }
    const auto fail = [&](const QString& what) {
        const QString why = temporary.db ? QString::fromUtf8(sqlite3_errmsg(temporary.db)) : QString();
        throw FullTextError(QStringLiteral("%1: cannot write the full-text index: %2%3")
                                .arg(indexPath, what, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why)));
    };
    if (sqlite3_open_v2(Native(temporary.path).constData(), &temporary.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot open"));
    sqlite3* db = temporary.db;
    DocumentSource source;
    if (RegisterTokenizer(db, &source) != SQLITE_OK)
        fail(QStringLiteral("no FTS5"));
    // One transaction and no journal: the file is not in use until it is renamed, and a run that
    // stops leaves it to be removed.
    const QByteArray schema = QByteArrayLiteral("PRAGMA journal_mode=OFF;"
                                                "PRAGMA synchronous=OFF;"
                                                "PRAGMA locking_mode=EXCLUSIVE;"
                                                "PRAGMA auto_vacuum=INCREMENTAL;"
                                                "PRAGMA cache_size=-4096;"
                                                "PRAGMA temp_store=MEMORY;"
                                                "BEGIN;"
                                                "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;"
                                                "CREATE VIRTUAL TABLE articles USING fts5(body, content='', tokenize='")
        + kTokenizerName
        + "');"
          // The pending terms are flushed to a segment when their hash table reaches hashsize: a
          // large one makes few segments, and with automerge off no segment is rewritten until the
          // one merge at the end. Larger leaves make fewer rows for the same postings.
          "INSERT INTO articles(articles, rank) VALUES('hashsize', "
        + QByteArray::number(kBuildHashBytes)
        + ");"
          "INSERT INTO articles(articles, rank) VALUES('automerge', 0);"
          "INSERT INTO articles(articles, rank) VALUES('crisismerge', 64);"
          "INSERT INTO articles(articles, rank) VALUES('pgsz', 4050);";
    if (sqlite3_exec(db, schema.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot create its tables"));

    std::vector<quint32> lengths;
    {
        Statement insert(db, "INSERT INTO articles(rowid, body) VALUES(?1, ?2)");
        if (!insert)
            fail(QStringLiteral("cannot insert"));
        qint64 previous = 0;
        lengths.reserve(size_t(count));
        // The articles are read once, front to back: the pages read are let go as the reading
        // passes them, or the whole article file would count in the builder's memory.
        const qint64 page = qint64(::sysconf(_SC_PAGESIZE));
        constexpr qint64 kReleaseStep = qint64(8) << 20;
        qint64 released = 0;
        for (qint32 i = 0; i < count; ++i) {
            if (progress && i % 512 == 0 && !progress(i, count))
                throw FullTextCancelled(QStringLiteral("indexing cancelled"));
            const qint64 end = StrToInt(words.Values(i));
            const qint64 begin = ArticleStart(i == 0 ? EndOffsetBeforeFirst : previous);
            if (end < begin || end > articleBytes || (end - begin) % 2 != 0)
                throw Exception(
                    QStringLiteral("Статья %1 повреждена: её начало или конец лежит вне файла статей").arg(i));
            previous = end;
            const auto release = [&](qint64 offset) {
                if (const qint64 done = offset / page * page; done - released >= kReleaseStep) {
                    ::madvise(const_cast<uchar*>(mapped) + released, size_t(done - released), MADV_DONTNEED);
                    released = done;
                }
            };
            // Read where it lies: a copy would double what a long article costs.
            const QStringView article(reinterpret_cast<const char16_t*>(mapped + begin), qsizetype((end - begin) / 2));
            QByteArray text;
            if (article.size() <= kWholeArticle) {
                text = HtmlToPlainText(article).toUtf8();
                if (guard.Faulted())
                    throw Exception(QStringLiteral("ошибка отображения данных"));
            } else {
                source.pieces = [&](const std::function<bool(std::string_view)>& piece) {
                    PlainPieces(
                        article, [&](qsizetype units) { release(begin + 2 * qint64(units)); },
                        [&](std::string_view utf8) {
                            if (guard.Faulted())
                                throw Exception(QStringLiteral("ошибка отображения данных"));
                            return piece(utf8);
                        });
                };
            }
            source.tokens = 0;
            sqlite3_bind_int64(insert.get(), 1, i);
            sqlite3_bind_text(insert.get(), 2, text.constData(), int(text.size()), SQLITE_STATIC);
            const int stepped = sqlite3_step(insert.get());
            source.pieces = nullptr;
            if (source.error)
                std::rethrow_exception(std::exchange(source.error, nullptr));
            if (stepped != SQLITE_DONE)
                fail(QStringLiteral("entry %1").arg(i));
            lengths.push_back(quint32(std::min<qint64>(source.tokens, std::numeric_limits<quint32>::max())));
            release(end);
            sqlite3_reset(insert.get());
        }
    }
    if (progress && !progress(count, count))
        throw FullTextCancelled(QStringLiteral("indexing cancelled"));

    // One segment: smaller, and a query reads one b-tree.
    if (sqlite3_exec(db, "INSERT INTO articles(articles) VALUES('optimize')", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot merge"));
    if (EntryLengths::Write(db, lengths) != SQLITE_OK)
        fail(QStringLiteral("cannot write the entries' lengths"));
    {
        Statement meta(db, "INSERT INTO meta(key, value) VALUES(?1, ?2)");
        if (!meta)
            fail(QStringLiteral("cannot write its description"));
        const QList<std::pair<QByteArray, QString>> values = {
            { "format", QLatin1String(kFormatName) },
            { "version", QString::number(kFullTextFormatVersion) },
            { "wordlist", Fingerprint(wordListPath) },
            { "articles", Fingerprint(articlePath) },
            { "entries", QString::number(count) },
        };
        for (const auto& [key, value] : values) {
            const QByteArray utf8 = value.toUtf8();
            sqlite3_bind_text(meta.get(), 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(meta.get(), 2, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(meta.get()) != SQLITE_DONE)
                fail(QStringLiteral("cannot write its description"));
            sqlite3_reset(meta.get());
        }
    }
    if (sqlite3_exec(db, "COMMIT; PRAGMA incremental_vacuum;", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(QStringLiteral("cannot finish"));
    if (sqlite3_close(db) != SQLITE_OK)
        fail(QStringLiteral("cannot close"));
    temporary.db = nullptr;

    // On disk before it takes its name, and its name on disk before the caller goes on.
    const int fd = ::open(Native(temporary.path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The folder's mode, not mkstemp's private one: the index is for whoever reads the dictionary.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(Native(temporary.path).constData(), 0666 & ~mask);
    if (std::rename(Native(temporary.path).constData(), Native(indexPath).constData()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    temporary.path.clear();
    const int dir = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

FullTextIndex::FullTextIndex(const QString& folder)
    : path_(InFolder(folder, kFullTextFileName))
{
    const QString rebuild = QStringLiteral("; brevdict index rebuilds it");
    if (!QFileInfo(path_).isFile())
        throw FullTextMissing(QStringLiteral("%1: no full-text index; brevdict index makes one").arg(path_));
    if (!HeaderMatchesSize(path_))
        throw FullTextError(QStringLiteral("%1: the full-text index is damaged").arg(path_) + rebuild);
    try {
        Open(folder);
    } catch (...) {
        lengths_.reset();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

void FullTextIndex::Open(const QString& folder)
{
    const QString rebuild = QStringLiteral("; brevdict index rebuilds it");
    if (sqlite3_open_v2(Native(path_).constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        throw FullTextError(QStringLiteral("%1: the full-text index cannot be opened").arg(path_) + rebuild);
    // The file may come from anywhere: its schema gets no say in what runs.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // A query of common words reads a few MB of postings and entry lengths; SQLite's default
    // 2 MB cache would read them again for the next page or the next query of the same words.
    sqlite3_exec(db_, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    lengths_ = std::make_unique<EntryLengths>(db_);
    if (RegisterTokenizer(db_) != SQLITE_OK || RegisterRankFunction(db_, lengths_.get()) != SQLITE_OK)
        throw FullTextError(QStringLiteral("%1: SQLite has no FTS5").arg(path_));
    // The index writes tables only. A view in a table's place would answer what the reading asks
    // with a query of its own, one that may never end.
    {
        Statement views(db_, "SELECT 1 FROM sqlite_schema WHERE type = 'view' LIMIT 1");
        if (!views || sqlite3_step(views.get()) != SQLITE_DONE)
            throw FullTextError(
                QStringLiteral("%1: not a full-text index of brev, or a damaged one").arg(path_) + rebuild);
    }
    std::map<QString, QString> meta;
    {
        Statement read(db_, "SELECT key, value FROM meta");
        if (read) {
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(read.get())) == SQLITE_ROW)
                meta[QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 0)))]
                    = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 1)));
            if (rc != SQLITE_DONE)
                meta.clear();
        }
    }
    const auto refuse = [&](const QString& message) { throw FullTextError(message); };
    if (meta[QStringLiteral("format")] != QLatin1String(kFormatName))
        refuse(QStringLiteral("%1: not a full-text index of brev, or a damaged one").arg(path_) + rebuild);
    bool numeric = false;
    const int version = meta[QStringLiteral("version")].toInt(&numeric);
    if (!numeric || version > kFullTextFormatVersion)
        refuse(QStringLiteral("%1: the full-text index was written by a newer version of brev").arg(path_));
    if (meta[QStringLiteral("wordlist")] != Fingerprint(InFolder(folder, "brev.ogl"))
        || meta[QStringLiteral("articles")] != Fingerprint(InFolder(folder, "brev.uvs")))
        throw FullTextStale(
            QStringLiteral("%1: the full-text index was built from other dictionary files").arg(path_) + rebuild);
}

FullTextIndex::~FullTextIndex()
{
    // Its statement first: a connection with one left open is not closed.
    lengths_.reset();
    sqlite3_close(db_);
}

void FullTextIndex::Fail() const
{
    throw FullTextError(QStringLiteral("%1: the full-text index cannot be read (%2); brevdict index rebuilds it")
                            .arg(path_, QString::fromUtf8(sqlite3_errmsg(db_))));
}

std::vector<FullTextHit> FullTextIndex::Hits(const QString& sql, const FullTextQuery& query)
{
    std::vector<FullTextHit> hits;
    if (query.match.isEmpty())
        return hits;
    const QByteArray sqlText = sql.toUtf8();
    Statement select(db_, sqlText.constData());
    if (!select)
        Fail();
    const QByteArray match = query.match.toUtf8();
    sqlite3_bind_text(select.get(), 1, match.constData(), int(match.size()), SQLITE_STATIC);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        const qint64 entry = sqlite3_column_int64(select.get(), 0);
        if (entry < 0 || entry > std::numeric_limits<qint32>::max())
            continue;
        hits.push_back({ qint32(entry), sqlite3_column_double(select.get(), 1) });
    }
    if (rc != SQLITE_DONE)
        Fail();
    return hits;
}

namespace {

QString EntryList(const std::vector<qint32>& entries)
{
    QStringList numbers;
    for (qint32 e : entries)
        numbers.append(QString::number(e));
    return numbers.join(u',');
}

} // namespace

std::vector<FullTextHit> FullTextIndex::Among(const FullTextQuery& query, const std::vector<qint32>& entries)
{
    if (entries.empty())
        return {};
    return Hits(QStringLiteral("SELECT rowid, brev_rank(articles) AS score FROM articles WHERE articles MATCH ?1 "
                               "AND rowid IN (%1) ORDER BY score")
                    .arg(EntryList(entries)),
        query);
}

std::vector<FullTextHit> FullTextIndex::Ranked(
    const FullTextQuery& query, const std::vector<qint32>& except, qint64 offset, qint64 limit, qint64* matches)
{
    if (matches)
        *matches = -1;
    const QString exclude
        = except.empty() ? QString() : QStringLiteral(" AND rowid NOT IN (%1)").arg(EntryList(except));
    // bm25 costs a look-up of each match's length: a word in most articles would take a second or
    // more to rank in full. The first kRankedMatches matches in entry order are ranked, and the
    // rest follow them in that order; a query with fewer matches is ranked whole. They are sorted
    // here, in entry order among equals, so that pages never share or skip a match.
    std::vector<FullTextHit> hits
        = Hits(QStringLiteral("SELECT rowid, brev_rank(articles) FROM articles WHERE articles MATCH ?1%1 LIMIT %2")
                   .arg(exclude)
                   .arg(kRankedMatches),
            query);
    const qint64 ranked = qint64(hits.size());
    // Fewer than were asked for: these are all of them.
    if (matches && ranked < kRankedMatches)
        *matches = ranked;
    std::stable_sort(
        hits.begin(), hits.end(), [](const FullTextHit& a, const FullTextHit& b) { return a.rank < b.rank; });
    offset = qMax<qint64>(offset, 0);
    limit = qMax<qint64>(limit, 0);
    if (offset >= ranked)
        hits.clear();
    else
        hits.erase(hits.begin(), hits.begin() + offset);
    if (qint64(hits.size()) > limit)
        hits.resize(size_t(limit));
    if (qint64(hits.size()) >= limit || ranked < kRankedMatches)
        return hits;
    // The unranked rest starts at the kRankedMatches-th match.
    const qint64 beyond = qMax<qint64>(offset, ranked);
    const std::vector<FullTextHit> rest = Hits(QStringLiteral("SELECT rowid, 0.0 FROM articles WHERE articles "
                                                              "MATCH ?1%1 LIMIT %2 OFFSET %3")
                                                   .arg(exclude)
                                                   .arg(limit - qint64(hits.size()))
                                                   .arg(beyond),
        query);
    hits.insert(hits.end(), rest.begin(), rest.end());
    return hits;
}

qint64 FullTextIndex::Count(const FullTextQuery& query)
{
    if (query.match.isEmpty())
        return 0;
    Statement select(db_, "SELECT count(*) FROM articles WHERE articles MATCH ?1");
    if (!select)
        Fail();
    const QByteArray match = query.match.toUtf8();
    sqlite3_bind_text(select.get(), 1, match.constData(), int(match.size()), SQLITE_STATIC);
    if (sqlite3_step(select.get()) != SQLITE_ROW)
        Fail();
    return sqlite3_column_int64(select.get(), 0);
}

} // namespace brev
