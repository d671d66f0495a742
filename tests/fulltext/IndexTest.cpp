/*
 * Builds full-text indexes of small temporary dictionaries and checks searching them, refusing bad
 * ones and replacing them. The first group works on three fixed entries: results and snippets,
 * spoiled index files, progress and cancelling, and a dictionary build that makes its index before
 * the switch. The later tests generate larger dictionaries to reach the limits on ranked matches,
 * article pieces and rows of lengths. Several of them record the ranks of an intact index, change
 * the file with SQL, and expect the same ranks again. The index must be written before anything
 * opens it, and rewritten after it has been spoiled.
 */
#include "compiler/DictionaryBuilder.h"
#include "dictionary/Dictionary.h"
#include "fulltext/EntryLengths.h"
#include "fulltext/FullTextIndex.h"
#include "fulltext/FullTextSearch.h"
#include "fulltext/Query.h"
#include "fulltext/Words.h"
#include "support/TempDictionary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace brev {
namespace {

// The headwords are in alphabetical order, so their positions 0, 1 and 2 are the entry numbers the
// tests expect. Each article has another form of the same word (лошади, лошадьми, лошадь), so one
// query must find all three.
const std::vector<test::Entry> kEntries = {
    { QStringLiteral("ДОМ"), QStringLiteral("дом — <b>здание</b>, где живут люди &amp; их лошади.") },
    { QStringLiteral("КОНЮХ"), QStringLiteral("конюх: тот, кто ходит за лошадьми.") },
    { QStringLiteral("ЛОШАДЬ"), QStringLiteral("лошадь — домашнее животное.") },
};

// Rows of two columns that SQLite looks for without end.
#define NEVER_ENDING_ROWS                                                                                              \
    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n) SELECT i % 7, zeroblob(16) FROM n WHERE i % 7 = " \
    "99"

// Runs SQL on the index file.
void RunSql(const QString& path, const char* sql)
{
    // Changes the file in place, behind the back of the code that wrote it. Call it only while no
    // FullTextIndex has the file open.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Each query's ranked matches.
std::vector<std::vector<FullTextHit>> RanksOf(const QString& folder, const std::vector<const char16_t*>& queries)
{
    // Opens the index anew on each call and closes it on return, so a later call sees what RunSql
    // did in between.
    FullTextIndex index(folder);
    WordStemmer stemmer;
    std::vector<std::vector<FullTextHit>> ranks;
    for (const char16_t* q : queries)
        ranks.push_back(index.Ranked(TranslateQuery(q, stemmer), {}, 0, 100'000));
    return ranks;
}

void ExpectSameRanks(const std::vector<std::vector<FullTextHit>>& a, const std::vector<std::vector<FullTextHit>>& b)
{
    // The sizes are asserted first, since the loops index both lists together. Order counts as
    // well as rank, so ties must also come out in the same sequence.
    ASSERT_EQ(a.size(), b.size());
    for (size_t q = 0; q < a.size(); ++q) {
        ASSERT_EQ(a[q].size(), b[q].size()) << "query " << q;
        for (size_t i = 0; i < a[q].size(); ++i) {
            EXPECT_EQ(a[q][i].entry, b[q][i].entry) << "query " << q << ", match " << i;
            EXPECT_DOUBLE_EQ(a[q][i].rank, b[q][i].rank) << "query " << q << ", match " << i;
        }
    }
}

// The members are public because the lambdas of the spoiling table reach them through an Index&,
// and a derived test class has no protected access through a reference to its base.
class Index : public ::testing::Test {
public:
    QString Folder() const { return dict_.Path(QStringLiteral("brev")); }
    QString IndexPath() const { return dict_.Path(QStringLiteral("brev/brev.fts")); }
    // Sorted by name, so a test can compare the whole list and notice a leftover working file.
    QStringList FolderFiles() const { return QDir(Folder()).entryList(QDir::Files, QDir::Name); }

    // Runs SQL on a copy of the index.
    void Sql(const char* sql) const
    {
        // This is the fixture's own index file, not a duplicate. When the file is missing,
        // sqlite3_open creates it, which the "another database" case needs after removing the
        // index.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(IndexPath()).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    test::TempDictionary dict_ { kEntries };
};

TEST_F(Index, FindsEveryFormRanksTheHeadwordFirstAndCutsSnippets)
{
    WriteFullTextIndex(Folder());
    const std::unique_ptr<Dictionary> d = test::OpenDictionary(dict_.Root());
    FullTextSearch search(*d);
    const std::vector<FullTextResult> found = search.Find(search.Translate(u"Лошадь"), 0, 10);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].entry, 2); // the headword
    EXPECT_EQ(search.Count(search.Translate(u"Лошадь")), 3);
    for (const FullTextResult& r : found) {
        ASSERT_EQ(r.snippet.marks.size(), 1u) << r.snippet.text.toStdString();
        // A mark is a start and a length within the snippet's text. Only the stem is compared, as
        // the ending differs from article to article.
        const auto [start, length] = r.snippet.marks[0];
        EXPECT_TRUE(r.snippet.text.mid(start, length).startsWith(QStringLiteral("лошад"), Qt::CaseInsensitive));
    }
    // Markup and entities are not text.
    EXPECT_EQ(found[1].entry == 0 ? found[1].snippet.text : found[2].snippet.text,
        QStringLiteral("дом — здание, где живут люди & их лошади."));
    // Both would be found if the raw article were indexed: "amp" from the entity and "b" from the
    // tag.
    EXPECT_EQ(search.Count(search.Translate(u"amp")), 0);
    EXPECT_EQ(search.Count(search.Translate(u"b")), 0);
    // Pages follow one another without a gap or a repeat.
    std::vector<qint32> paged;
    // There are three matches, so the page at offset 3 must come back empty and add nothing.
    for (qint64 offset = 0; offset < 4; ++offset)
        for (const FullTextResult& r : search.Find(search.Translate(u"Лошадь"), offset, 1))
            paged.push_back(r.entry);
    ASSERT_EQ(paged.size(), 3u);
    for (size_t i = 0; i < paged.size(); ++i)
        EXPECT_EQ(paged[i], found[i].entry);
}

TEST_F(Index, RefusesWhatItCannotTrust)
{
    // One way to spoil a good index: spoil does the damage, says is a part of the expected
    // message, and stale tells whether the error must be a FullTextStale.
    struct Case {
        const char* name;
        std::function<void(Index&)> spoil;
        const char* says;
        bool stale = false;
    };
    const Case cases[] = {
        { "zero bytes", [](Index& t) { QFile(t.IndexPath()).resize(0); }, "damaged" },
        { "cut in half", [](Index& t) { QFile(t.IndexPath()).resize(QFile(t.IndexPath()).size() / 2); }, "damaged" },
        { "one page short", [](Index& t) { QFile(t.IndexPath()).resize(QFile(t.IndexPath()).size() - 4096); },
            "damaged" },
        { "not SQLite",
            [](Index& t) {
                // Two pages' worth of bytes, so the file is refused for what it holds and not for
                // being too short.
                QFile f(t.IndexPath());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(QByteArray(8192, 'x'));
            },
            "damaged" },
        { "another database",
            [](Index& t) {
                QFile::remove(t.IndexPath());
                t.Sql("CREATE TABLE notes(a, b); INSERT INTO notes VALUES(1, 2);");
            },
            "not a full-text index of brev" },
        // Each would be read with a query that never ends.
        { "a view in place of a table of FTS5's",
            [](Index& t) {
                // The view takes the name and the columns of the table it replaces, so a look at
                // the names alone would accept it. Its condition wants i % 7 to be 99, which
                // cannot happen, so reading even one row would run forever. The refusal has to
                // come before such a read.
                t.Sql("DROP TABLE articles_docsize; CREATE VIEW articles_docsize(id, sz) AS " NEVER_ENDING_ROWS);
            },
            "not a full-text index of brev" },
        { "a view in place of its description",
            [](Index& t) { t.Sql("DROP TABLE meta; CREATE VIEW meta(key, value) AS " NEVER_ENDING_ROWS); },
            "not a full-text index of brev" },
        { "a newer format", [](Index& t) { t.Sql("UPDATE meta SET value = '99' WHERE key = 'version'"); },
            "newer version" },
        { "other dictionary files",
            [](Index& t) {
                // The index stays intact here; only the word list and the articles change under
                // it. That is why this case alone expects a stale index and not a damaged one.
                const test::TempDictionary other({ { QStringLiteral("ДОМ"), QStringLiteral("дом — здание") } });
                for (const char* name : { "brev/brev.ogl", "brev/brev.uvs" })
                    t.dict_.WriteFile(QLatin1String(name), other.ReadFile(QLatin1String(name)));
            },
            "built from other dictionary files", true },
        { "missing", [](Index& t) { QFile::remove(t.IndexPath()); }, "no full-text index" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, and an earlier one may have replaced the dictionary files.
        // They are restored before the index is built, or it would be built from the wrong
        // entries.
        const test::TempDictionary fresh(kEntries);
        dict_.WriteFile(QStringLiteral("brev/brev.ogl"), fresh.ReadFile(QStringLiteral("brev/brev.ogl")));
        dict_.WriteFile(QStringLiteral("brev/brev.uvs"), fresh.ReadFile(QStringLiteral("brev/brev.uvs")));
        WriteFullTextIndex(Folder());
        c.spoil(*this);
        try {
            FullTextIndex index(Folder());
            ADD_FAILURE() << "opened";
        } catch (const FullTextError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.says))) << e.Message().toStdString();
            // Compared in both directions: the stale case must raise the special type, and the
            // other cases must not.
            EXPECT_EQ(dynamic_cast<const FullTextStale*>(&e) != nullptr, c.stale);
        }
    }
}

TEST_F(Index, DamageBehindAGoodHeaderIsAnErrorNotACrash)
{
    WriteFullTextIndex(Folder());
    QFile f(IndexPath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    // Every page after the first two overwritten with a pattern that looks like page headers.
    for (qint64 at = 8192; at < size; at += 4096) {
        // As a page header, 0x0d marks a table leaf, and the cell count reads 0x0d0d, or 3341. The
        // two-byte pointers to so many cells would not fit into 4096 bytes, so a reader that
        // believed the count would leave the page.
        f.seek(at);
        f.write(QByteArray(4096, '\x0d'));
    }
    // Closing writes out what QFile still buffers, so the index below meets the damaged pages.
    f.close();
    WordStemmer stemmer;
    // Neither a result nor a FullTextError is demanded, since it depends on which pages a query
    // touches. Another kind of exception or a crash fails the test.
    try {
        FullTextIndex index(Folder());
        index.Ranked(TranslateQuery(u"лошадь", stemmer), {}, 0, 10);
        index.Count(TranslateQuery(u"лошадь", stemmer));
    } catch (const FullTextError&) {
    }
}

TEST_F(Index, ProgressCountsUpAndCancelLeavesTheEarlierIndex)
{
    std::vector<std::pair<qint64, qint64>> calls;
    WriteFullTextIndex(Folder(), [&](qint64 done, qint64 total) {
        calls.emplace_back(done, total);
        return true;
    });
    ASSERT_FALSE(calls.empty());
    // Progress counts entries. The first call comes with none done, the last with all three.
    EXPECT_EQ(calls.front(), std::make_pair(qint64(0), qint64(3)));
    EXPECT_EQ(calls.back(), std::make_pair(qint64(3), qint64(3)));
    const QByteArray earlier = dict_.ReadFile(QStringLiteral("brev/brev.fts"));

    for (int stopAt : { 0, 1 }) {
        int seen = 0;
        // The callback goes on while it returns true. With stopAt 0 the first call already
        // cancels; with 1 the first goes through and the second cancels.
        EXPECT_THROW(WriteFullTextIndex(Folder(), [&](qint64, qint64) { return seen++ < stopAt; }), FullTextCancelled);
        EXPECT_EQ(dict_.ReadFile(QStringLiteral("brev/brev.fts")), earlier);
        // The folder is listed as well as the index compared, so a half-written file left under
        // another name would be noticed.
        EXPECT_EQ(FolderFiles(), (QStringList { "brev.fts", "brev.ogl", "brev.uvs" }));
    }
    // With no earlier index to fall back on, a cancelled run must leave none at all.
    QFile::remove(IndexPath());
    EXPECT_THROW(WriteFullTextIndex(Folder(), [](qint64, qint64) { return false; }), FullTextCancelled);
    EXPECT_EQ(FolderFiles(), (QStringList { "brev.ogl", "brev.uvs" }));
}

TEST_F(Index, ABuildSwitchesInItsIndexWithItsFilesOrNothing)
{
    QTemporaryDir out;
    // Each call makes a whole dictionary in the same output folder. beforeSwitch receives the
    // folder of the new files while the earlier ones are still in place, so an exception thrown
    // from it can stop the replacement.
    const auto build = [&](const QString& article, const std::function<void(const QString&)>& beforeSwitch) {
        DictionaryBuilder builder;
        const int source = builder.AddSource(QStringLiteral("words.tsv"), DictionaryBuilder::Unit::Line);
        builder.Add(QStringLiteral("лошадь"), u' ' + article, source, 1);
        BuildOptions options;
        options.beforeSwitch = beforeSwitch;
        builder.Write(out.path(), options);
    };
    const QString folder = out.filePath(QStringLiteral("brev"));
    build(QStringLiteral("домашнее животное"), [](const QString& fresh) { WriteFullTextIndex(fresh); });
    const auto files = [&] { return QDir(folder).entryList(QDir::Files, QDir::Name); };
    EXPECT_EQ(files(), (QStringList { "brev.dvc", "brev.fts", "brev.ogl", "brev.uvs" }));
    EXPECT_NO_THROW(FullTextIndex index(folder));

    // Takes the names in the output folder, hidden ones included, so a leftover working folder
    // shows up, and the full contents of the dictionary's files.
    const auto snapshot = [&] {
        QStringList all;
        for (const QString& name : QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            all.append(name);
        for (const QString& name : files()) {
            QFile f(QDir(folder).filePath(name));
            f.open(QIODevice::ReadOnly);
            // Base64 turns arbitrary bytes into text without loss, so two snapshots compare as
            // plain string lists.
            all.append(name + u'=' + QString::fromLatin1(f.readAll().toBase64()));
        }
        return all;
    };
    const QStringList before = snapshot();
    // The index fails (or is cancelled): the earlier dictionary stays whole, its index with it.
    EXPECT_THROW(build(QStringLiteral("степное животное"),
                     [](const QString& fresh) { WriteFullTextIndex(fresh, [](qint64, qint64) { return false; }); }),
        FullTextCancelled);
    EXPECT_EQ(snapshot(), before);

    // Built without one, the dictionary has none: not the earlier one, which no longer fits.
    build(QStringLiteral("степное животное"), {});
    EXPECT_EQ(files(), (QStringList { "brev.dvc", "brev.ogl", "brev.uvs" }));
}

// Finding a page tells the total when it has read every match on the way, and pages of equal
// ranks neither share nor skip a match.
TEST(IndexTotals, FindTellsTheTotalWhenItReadAllMatchesAndPagesCoverEachMatchOnce)
{
    std::vector<test::Entry> entries;
    // A little more than the ranking limit: a word in each article exceeds it, while a word in
    // half of them stays below.
    const int many = int(kRankedMatches) + 20;
    // Padding to five digits makes the headwords sort in the order of their numbers. Even numbers
    // get one adjective and odd numbers the other, while the noun is common to both.
    for (int i = 0; i < many; ++i)
        entries.push_back({ QStringLiteral("СЛОВО%1").arg(i, 5, 10, QChar(u'0')),
            i % 2 == 0 ? QStringLiteral("чётная лошадь") : QStringLiteral("нечётная лошадь") });
    test::TempDictionary dict(entries);
    WriteFullTextIndex(dict.Path(QStringLiteral("brev")));
    const std::unique_ptr<Dictionary> d = test::OpenDictionary(dict.Root());
    FullTextSearch search(*d);

    const struct {
        const char16_t* query;
        qint64 total; // -1: more matches than are ranked, to be counted
    } cases[] = {
        { u"чётная", many / 2 },
        { u"лошадь", -1 },
        { u"крокодил", 0 },
        { u"\"нечётная лошадь\"", many / 2 },
    };
    for (const auto& c : cases) {
        const FullTextQuery query = search.Translate(c.query);
        // Starts at -2, which is neither a count nor the -1 for "not known", so a Find that never
        // set it would fail.
        qint64 total = -2;
        search.Find(query, 0, 100, &total);
        EXPECT_EQ(total, c.total) << QString::fromUtf16(c.query).toStdString();
        // A total that Find does report must agree with the separate count. For -1 there is
        // nothing to compare.
        if (total >= 0) {
            EXPECT_EQ(total, search.Count(query));
        }
    }

    // Every article has one of two lengths, so ranks tie by the thousand.
    const FullTextQuery query = search.Translate(u"чётная");
    std::set<qint32> seen;
    // Runs up to many although only half the entries match, so pages past the last match are asked
    // for too and must repeat nothing.
    for (qint64 from = 0; from < many; from += 700)
        for (const FullTextResult& r : search.Find(query, from, 700))
            EXPECT_TRUE(seen.insert(r.entry).second) << "entry " << r.entry << " on two pages";
    // No entry came twice, so reaching the full number proves that none was skipped between pages.
    EXPECT_EQ(seen.size(), size_t(many / 2));
}

// An article of millions of characters is made plain in pieces cut at line breaks: nothing is
// lost at a cut, and the words on both sides of it stay neighbours for a phrase.
TEST(IndexLongArticle, WordsOnEitherSideOfAPieceStayFindableAndAdjacent)
{
    // Each line is longer than a piece, so every cut falls at the tag that ends it.
    const QString filler = QStringLiteral("трава ").repeated(200'000);
    // The filler is 200,000 words of six characters with the space, so each line has over 1.2
    // million. The rare words stand at the ends of the lines, next to the places where a cut can
    // fall.
    QString article = QStringLiteral("<div>первоцвет ") + filler + QStringLiteral("чертополох");
    // The breaks alternate between <br> and a closing and opening div, so the words on either side
    // of both kinds are tested.
    for (int line = 0; line < 4; ++line)
        article += (line % 2 == 0 ? QStringLiteral("<br>") : QStringLiteral("</div><div>"))
            + QStringLiteral("репейник ") + filler + QStringLiteral("<b>череда</b>");
    article += QStringLiteral("<br>последыш</div>");
    // Guards the premise of the test: five lines of 1.2 million characters make about 6 million,
    // well above the 4,194,304 asked for.
    ASSERT_GT(article.size(), 4 << 20);
    test::TempDictionary dict(
        { { QStringLiteral("ЛУГ"), article }, { QStringLiteral("ПОЛЕ"), QStringLiteral("поле") } });
    WriteFullTextIndex(dict.Path(QStringLiteral("brev")));
    const std::unique_ptr<Dictionary> d = test::OpenDictionary(dict.Root());
    FullTextSearch search(*d);

    // The phrases found span a line end. The last two must fail: one has its words in the wrong
    // order, and in the other nothing stands before первоцвет, which opens the article.
    const struct {
        const char16_t* query;
        qint64 found;
    } cases[] = {
        { u"первоцвет", 1 },
        { u"последыш", 1 },
        { u"\"чертополох репейник\"", 1 },
        { u"\"череда репейник\"", 1 },
        { u"\"репейник чертополох\"", 0 },
        { u"\"трава первоцвет\"", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(search.Count(search.Translate(c.query)), c.found) << QString::fromUtf16(c.query).toStdString();

    // Its length, counted piece by piece, is the one FTS5 counted.
    const QString folder = dict.Path(QStringLiteral("brev"));
    const std::vector<const char16_t*> queries = { u"трава", u"поле", u"трава | поле" };
    // Must be taken before the table of lengths is dropped, as the second reading overwrites
    // nothing and only has this one to be compared with.
    const auto kept = RanksOf(folder, queries);
    RunSql(dict.Path(QStringLiteral("brev/brev.fts")), "DROP TABLE lengths");
    ExpectSameRanks(kept, RanksOf(folder, queries));
}

// The articles' lengths kept beside the index rank the matches as FTS5's own lengths do, and an
// index whose table of them is gone or damaged still ranks the same, from FTS5's.
TEST(IndexLengths, RankAsFts5sOwnWhetherKeptDamagedOrGone)
{
    // More entries than one row of lengths holds, of many lengths.
    std::vector<test::Entry> entries;
    // Article 15 has 15 % 11 = 4 times трава, then лошадь because 15 divides by 3, конь бежит
    // because it divides by 5, and поле: eight words. The closing поле keeps the articles with no
    // filler from being empty.
    for (int i = 0; i < int(kLengthsPerChunk) + 300; ++i) {
        QString article = QStringLiteral("трава ").repeated(i % 11);
        if (i % 3 == 0)
            article += QStringLiteral(" лошадь");
        if (i % 5 == 0)
            article += QStringLiteral(" конь бежит");
        entries.push_back({ QStringLiteral("СЛОВО%1").arg(i, 5, 10, QChar(u'0')), article + QStringLiteral(" поле") });
    }
    test::TempDictionary dict(entries);
    const QString folder = dict.Path(QStringLiteral("brev"));
    const QString index = dict.Path(QStringLiteral("brev/brev.fts"));
    const std::vector<const char16_t*> queries = { u"лошадь", u"лошадь конь", u"\"конь бежит\"", u"тра*" };
    WriteFullTextIndex(folder);
    const auto kept = RanksOf(folder, queries);
    // The matches are entries 0, 3, 6 and so on. With 4 entries they are 0 and 3, and 4 / 3 + 1 is
    // 2. The formula holds only while the number of entries is not a multiple of 3, so keep to
    // that when changing the 300.
    ASSERT_EQ(kept[0].size(), entries.size() / 3 + 1);
    // The lengths decide the order: the ranks differ.
    EXPECT_NE(kept[0].front().rank, kept[0].back().rank);

    // Each statement succeeds as SQL but leaves the lengths missing, incomplete or of the wrong
    // size or type. The first row, the second row and the whole table are each hit, so reading
    // only one row correctly is not enough.
    const struct {
        const char* name;
        const char* sql;
    } spoils[] = {
        { "gone", "DROP TABLE lengths" },
        { "a row missing", "DELETE FROM lengths WHERE chunk = 0" },
        { "a row of another size", "UPDATE lengths SET counts = x'01020304050607' WHERE chunk = 1" },
        { "a row too long", "UPDATE lengths SET counts = zeroblob(65536) WHERE chunk = 0" },
        { "not a blob", "UPDATE lengths SET counts = NULL" },
    };
    for (const auto& spoil : spoils) {
        SCOPED_TRACE(spoil.name);
        // Rebuilt for each case, since the one before left its damage behind; after "gone" the
        // next statement would not even find its table.
        WriteFullTextIndex(folder);
        RunSql(index, spoil.sql);
        ExpectSameRanks(kept, RanksOf(folder, queries));
    }
}

} // namespace
} // namespace brev
