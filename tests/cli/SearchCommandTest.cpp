/*
 * Drives the search, index and build commands inside the test process through cli::Run and checks
 * exit codes and output. Search needs the full-text index, brev/brev.fts in the dictionary's
 * folder, so a test has to run index, or build without --no-fts, before a search can succeed. The
 * SearchCommand fixture supplies a small dictionary and captures the output of each run. The tests
 * outside it manage folders of their own, to cover a missing dictionary, a read-only folder and a
 * rebuild.
 */
#include "cli/Brevdict.h"
#include "cli/CliResult.h"
#include "support/TempDictionary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

namespace brev {
namespace {

using Result = test::CliResult;

// The articles refer to one another: ежа stands in the article ИГЛА and лошадьми in КОНЮХ. One
// query can thus match an entry by its headword and another by an inflected form, which gives the
// ranking something to order.
class SearchCommand : public ::testing::Test {
protected:
    SearchCommand()
        : dict_({ { QStringLiteral("ЕЖ"), QStringLiteral("ёж — зверь с иглами.") },
            { QStringLiteral("ИГЛА"), QStringLiteral("игла: колючка <i>ежа</i> &amp; ели.") },
            { QStringLiteral("КОНЮХ"), QStringLiteral("конюх — тот, кто ходит за лошадьми.") },
            { QStringLiteral("ЛОШАДЬ"), QStringLiteral("лошадь — домашнее животное.") } })
    {
    }
    // Passing true for terminal makes the command treat its output as a terminal, which turns on
    // the bold escapes around matched words.
    Result Run(QStringList args, bool terminal = false)
    {
        args.prepend(dict_.Root());
        args.prepend(QStringLiteral("-C"));
        std::ostringstream out, err;
        const int code = cli::Run(args, { out, err, terminal, false });
        return { code, QString::fromStdString(out.str()), QString::fromStdString(err.str()) };
    }
    // Writes the index into this test's own dictionary folder. Nothing carries over between tests,
    // so each one that expects hits calls it first.
    Result Index() { return Run({ QStringLiteral("index") }); }

    test::TempDictionary dict_;
};

// In the last query ёж matches both ЕЖ and ИГЛА, and -зверь then drops ЕЖ, whose article holds
// that word. The snippet left is plain text: the italic tags are gone and the entity has become an
// ampersand.
TEST_F(SearchCommand, PrintsHeadwordsAndSnippetsBestFirst)
{
    const Result indexed = Index();
    // Without an index every search below would fail, so the test stops here and shows the
    // message.
    ASSERT_EQ(indexed.code, cli::ExitOk) << indexed.err.toStdString();
    EXPECT_EQ(indexed.out, QStringLiteral("indexed %1\n").arg(dict_.Path(QStringLiteral("brev/brev.fts"))));

    // The query also finds лошадьми in КОНЮХ; the entry whose headword is the word itself comes
    // first.
    const Result horse = Run({ QStringLiteral("search"), QStringLiteral("лошадь") });
    EXPECT_EQ(horse.code, cli::ExitOk);
    EXPECT_EQ(
        horse.out, QStringLiteral("ЛОШАДЬ\tлошадь — домашнее животное.\nКОНЮХ\tконюх — тот, кто ходит за лошадьми.\n"));
    EXPECT_TRUE(horse.err.isEmpty());

    // On a terminal the matched words are bold; --limit keeps the first.
    EXPECT_EQ(
        Run({ QStringLiteral("search"), QStringLiteral("--limit"), QStringLiteral("1"), QStringLiteral("ёж") }, true)
            .out,
        QStringLiteral("ЕЖ\t\x1b[1mёж\x1b[0m — зверь с иглами.\n"));

    // The query's words may be several arguments, and begin with a hyphen.
    EXPECT_EQ(Run({ QStringLiteral("search"), QStringLiteral("ёж"), QStringLiteral("-зверь") }).out,
        QStringLiteral("ИГЛА\tигла: колючка ежа & ели.\n"));
}

TEST_F(SearchCommand, JsonLinesCarryIndexHeadwordRankAndSnippet)
{
    ASSERT_EQ(Index().code, cli::ExitOk);
    const Result r = Run({ QStringLiteral("search"), QStringLiteral("--json"), QStringLiteral("ежа") });
    ASSERT_EQ(r.code, cli::ExitOk);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    // The count is asserted because lines[0] and lines[1] are read below.
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject first = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    // The index is the entry's number in the dictionary, counted from 0, and not its place among
    // the results; for ЕЖ both happen to be 0.
    EXPECT_EQ(first.value(QStringLiteral("index")).toInt(), 0);
    EXPECT_EQ(first.value(QStringLiteral("headword")).toString(), QStringLiteral("ЕЖ"));
    // Only the type is checked, so a change in scoring does not break the test while the order
    // holds.
    EXPECT_TRUE(first.value(QStringLiteral("rank")).isDouble());
    EXPECT_EQ(first.value(QStringLiteral("snippet")).toString(), QStringLiteral("ёж — зверь с иглами."));
    EXPECT_EQ(QJsonDocument::fromJson(lines[1].toUtf8()).object().value(QStringLiteral("headword")).toString(),
        QStringLiteral("ИГЛА"));
}

TEST_F(SearchCommand, ExitCodesSayNothingFoundFailedOrBadUsage)
{
    // Without an index: the dictionary failed, with a message that says how to mend it.
    const Result noIndex = Run({ QStringLiteral("search"), QStringLiteral("ёж") });
    // This search has to run before Index() is called below, while the folder still has no index.
    EXPECT_EQ(noIndex.code, cli::ExitFailure);
    EXPECT_TRUE(noIndex.err.contains(QStringLiteral("brevdict index"))) << noIndex.err.toStdString();

    ASSERT_EQ(Index().code, cli::ExitOk);
    struct Case {
        QStringList args;
        int code;
    };
    // A query of exclusions alone has nothing to match. The phrase fails on word order, since the
    // article has ежа before ели. A lone quote or an open bracket gives no match, not a failure.
    // Usage errors are an empty query and a limit that is zero, not a number or missing.
    const Case cases[] = {
        { { QStringLiteral("крокодил") }, cli::ExitNoMatch },
        { { QStringLiteral("-ёж") }, cli::ExitNoMatch },
        { { QStringLiteral("\"ели ежа\"") }, cli::ExitNoMatch },
        { { QStringLiteral("NEAR(ёж") }, cli::ExitNoMatch },
        { { QStringLiteral("\"") }, cli::ExitNoMatch },
        { {}, cli::ExitUsage },
        { { QStringLiteral("--limit"), QStringLiteral("0"), QStringLiteral("ёж") }, cli::ExitUsage },
        { { QStringLiteral("--limit=x"), QStringLiteral("ёж") }, cli::ExitUsage },
        { { QStringLiteral("--limit") }, cli::ExitUsage },
    };
    for (const Case& c : cases) {
        const Result r = Run(QStringList { QStringLiteral("search") } + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(u' ').toStdString();
    }

    // A damaged index: exit 2 and a message, never a crash.
    dict_.WriteFile(QStringLiteral("brev/brev.fts"), QByteArray(100, 'x'));
    // The 100 bytes written above replaced the index, so this step has to come after the searches
    // that need it. The dictionary's own files are untouched.
    const Result damaged = Run({ QStringLiteral("search"), QStringLiteral("ёж") });
    EXPECT_EQ(damaged.code, cli::ExitFailure);
    EXPECT_TRUE(damaged.err.contains(QStringLiteral("damaged"))) << damaged.err.toStdString();
}

TEST(IndexCommand, AddsTheIndexOrSaysWhyNot)
{
    QTemporaryDir dir;
    std::ostringstream out, err;
    // No dictionary in the folder.
    EXPECT_EQ(cli::Run({ QStringLiteral("index"), dir.path() }, { out, err }), cli::ExitFailure);
    // Both runs append to the same err, so the text is checked before the second run adds to it.
    EXPECT_NE(err.str().find("no dictionary"), std::string::npos) << err.str();
    EXPECT_EQ(cli::Run({ QStringLiteral("index"), dir.path(), QStringLiteral("more") }, { out, err }), cli::ExitUsage);

    // A folder the user may not write: a clear message, and nothing left behind.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const test::TempDictionary dict({ { QStringLiteral("ЕЖ"), QStringLiteral("ёж") } });
    const QString folder = dict.Path(QStringLiteral("brev"));
    // Read and execute permission still let the command list the folder and open the dictionary;
    // only creating a file in it fails.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    std::ostringstream out2, err2;
    EXPECT_EQ(cli::Run({ QStringLiteral("index"), dict.Root() }, { out2, err2 }), cli::ExitFailure);
    EXPECT_NE(err2.str().find("read-only"), std::string::npos) << err2.str();
    // Write permission comes back so that the temporary folder can be emptied when dict goes out
    // of scope.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The two files are the dictionary's own; a partly written index would make a third.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST(BuildWithIndex, NoFtsLeavesItOutAndIndexAddsItLater)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    QFile f(input);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("лошадь\tживотное\nконюх\tходит за лошадьми\n");
    // Closing flushes the text to disk, where the build command opens the file by its path.
    f.close();
    const QString out = dir.filePath(QStringLiteral("out"));
    // Each call has fresh streams, so a result holds the output of one command alone.
    const auto run = [](const QStringList& args) {
        std::ostringstream o, e;
        const int code = cli::Run(args, { o, e });
        return Result { code, QString::fromStdString(o.str()), QString::fromStdString(e.str()) };
    };
    const QStringList build = { QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), input,
        QStringLiteral("-o"), out };
    const Result without = run(build + QStringList { QStringLiteral("--no-fts") });
    ASSERT_EQ(without.code, cli::ExitOk) << without.err.toStdString();
    EXPECT_FALSE(without.out.contains(QStringLiteral("full-text")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/brev/brev.fts")));
    EXPECT_EQ(
        run({ QStringLiteral("-C"), out, QStringLiteral("search"), QStringLiteral("лошадь") }).code, cli::ExitFailure);

    EXPECT_EQ(run({ QStringLiteral("index"), out }).code, cli::ExitOk);
    EXPECT_EQ(run({ QStringLiteral("-C"), out, QStringLiteral("search"), QStringLiteral("лошадь") }).out,
        QStringLiteral("ЛОШАДЬ\tлошадь животное\nКОНЮХ\tконюх ходит за лошадьми\n"));

    // A rebuild from other input makes the earlier index useless: the new build has its own.
    f.open(QIODevice::WriteOnly);
    // Opening for writing alone has truncated the file, so this line is now the whole input.
    f.write("лошадь\tконь\n");
    f.close();
    const Result with = run(build);
    ASSERT_EQ(with.code, cli::ExitOk);
    EXPECT_TRUE(with.out.contains(QStringLiteral("with full-text index")));
    // The word конь is only in the new input, so a hit shows that the index was rebuilt with the
    // dictionary.
    EXPECT_EQ(run({ QStringLiteral("-C"), out, QStringLiteral("search"), QStringLiteral("конь") }).code, cli::ExitOk);
}

} // namespace
} // namespace brev
