/*
 * Runs brevdict over a three-entry dictionary in a temporary folder and checks its output,
 * messages and exit codes: 0 for success, 1 for nothing found or a failed check, 2 for a failure,
 * 64 for bad usage. Run adds -C and the folder and passes on to RunRaw, which calls cli::Run with
 * string streams and confirms that the current directory has not moved. The last test starts the
 * real executable instead. Tests may damage the dictionary's files, since each gets a fresh
 * fixture.
 */
#include "cli/Brevdict.h"
#include "brev/Version.h"
#include "cli/CliResult.h"
#include "dictionary/ArticlePage.h"
#include "support/TempDictionary.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <sstream>

namespace brev {
namespace {

using Result = test::CliResult;

class Brevdict : public ::testing::Test {
protected:
    // Headwords are upper-case with Е for Ё and in sorted order, which gives the entry numbers 0
    // to 2 that the tests use. The articles keep their own spelling, with tags and entities for
    // lookup to turn into text.
    Brevdict()
        : dict_({ { QStringLiteral("-ТО"), QStringLiteral("-то, частица. <i>Кто-то</i> &amp; что-то.") },
                    { QStringLiteral("ДОМ"), QStringLiteral("дом — здание.<br>Жилище &laquo;семьи&raquo;.") },
                    { QStringLiteral("ЕЛКА"), QStringLiteral("ёлка <p>дерево</p>") } },
            true)
    {
    }
    // In process, as if started in the dictionary's folder's parent with -C.
    Result Run(QStringList args, bool terminal = false)
    {
        // Prepended in reverse, so that -C ends up in front of its folder.
        args.prepend(dict_.Root());
        args.prepend(QStringLiteral("-C"));
        return RunRaw(args, terminal);
    }
    Result RunRaw(const QStringList& args, bool terminal = false)
    {
        std::ostringstream out, err;
        const int code = cli::Run(args, { out, err, terminal });
        // -C reads the dictionary in its folder; the process stays where it was.
        EXPECT_EQ(QDir::currentPath(), cwd_);
        return { code, QString::fromStdString(out.str()), QString::fromStdString(err.str()) };
    }

    test::TempDictionary dict_;
    QString cwd_ = QDir::currentPath();
};

TEST_F(Brevdict, ListFindArticleAndPage)
{
    EXPECT_EQ(Run({ QStringLiteral("list") }).out, QStringLiteral("0\t-ТО\n1\tДОМ\n2\tЕЛКА\n"));

    // The beginning of a word is enough: «ёл» is compared as ЕЛ, with which ЕЛКА begins.
    const Result found = Run({ QStringLiteral("find"), QStringLiteral("ёл") });
    EXPECT_EQ(found.code, 0);
    EXPECT_EQ(found.out, QStringLiteral("2\tЕЛКА\n"));
    // After the command word, a text that begins with a hyphen is a text, not an option.
    EXPECT_EQ(Run({ QStringLiteral("find"), QStringLiteral("-то") }).out, QStringLiteral("0\t-ТО\n"));
    // Code 1 with both streams empty shows that each was searched for and not found; taken as an
    // option it would have printed something.
    for (const char* option : { "--help", "-C", "--version", "--" }) {
        const Result r = Run({ QStringLiteral("find"), QString::fromUtf8(option) });
        EXPECT_EQ(r.code, 1) << option;
        EXPECT_TRUE(r.out.isEmpty() && r.err.isEmpty()) << option;
    }
    const Result none = Run({ QStringLiteral("find"), QStringLiteral("кот") });
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.out.isEmpty());

    // article gives the stored markup as it is, with no line break added at the end, while page
    // wraps the same markup into a full page.
    EXPECT_EQ(Run({ QStringLiteral("article"), QStringLiteral("1") }).out,
        QStringLiteral("дом — здание.<br>Жилище &laquo;семьи&raquo;."));
    const Result page = Run({ QStringLiteral("page"), QStringLiteral("1") });
    EXPECT_EQ(page.out, ComposeArticlePage(QStringLiteral("дом — здание.<br>Жилище &laquo;семьи&raquo;."), u"ДОМ"));
}

TEST_F(Brevdict, LookupPrintsReadableText)
{
    EXPECT_EQ(Run({ QStringLiteral("lookup"), QStringLiteral("дом") }).out,
        QStringLiteral("дом — здание.\nЖилище «семьи».\n"));
    // On a terminal the headword at the start of the article is set in bold by escape codes; the
    // run above must have none.
    EXPECT_EQ(Run({ QStringLiteral("lookup"), QStringLiteral("дом") }, true).out,
        QStringLiteral("\x1b[1mдом\x1b[0m — здание.\nЖилище «семьи».\n"));
    // The tags around «Кто-то» go and &amp; becomes a plain &.
    EXPECT_EQ(Run({ QStringLiteral("lookup"), QStringLiteral("-то") }).out,
        QStringLiteral("-то, частица. Кто-то & что-то.\n"));
    EXPECT_EQ(Run({ QStringLiteral("lookup"), QStringLiteral("кот") }).code, 1);
}

TEST_F(Brevdict, LookupForgivesFormsStressAndLayoutAndSaysWhichFormFound)
{
    const QString home = QStringLiteral("дом — здание.\nЖилище «семьи».\n");
    // The article goes to stdout in each case, and the note of which form found it to stderr, so
    // piped output stays the same. An inflected form such as «домами» is resolved through
    // Hunspell. The keys l, j and v are д, о and м on the Russian layout, and the note shows the
    // text without its outer spaces.
    const struct {
        const char16_t* text;
        const char16_t* err;
    } cases[] = {
        { u"домами", u"lookup: «домами» → «дом»\n" }, { u"до\u0301м", u"lookup: «до\u0301м» → «дом»\n" },
        { u" ljv ", u"lookup: «ljv» → «дом»\n" }, { u"дом", u"" }, // found as it stands: nothing to say
    };
    for (const auto& c : cases) {
        const Result r = Run({ QStringLiteral("lookup"), QString::fromUtf16(c.text) });
        EXPECT_EQ(r.code, 0) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(r.out, home) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(r.err, QString::fromUtf16(c.err));
    }
    // The note has the form with its ё, not the stored headword ЕЛКА. In the output the <p> turns
    // into a line break.
    const Result tree = Run({ QStringLiteral("lookup"), QStringLiteral("ёлками") });
    EXPECT_EQ(tree.err, QStringLiteral("lookup: «ёлками» → «ёлка»\n"));
    EXPECT_EQ(tree.out, QStringLiteral("ёлка\nдерево\n"));
    const Result none = Run({ QStringLiteral("lookup"), QStringLiteral("котами") });
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err, QStringLiteral("lookup: «котами» not found\n"));

    // find stays the plain search, for scripts.
    EXPECT_EQ(Run({ QStringLiteral("find"), QStringLiteral("домами") }).code, 1);
    EXPECT_EQ(Run({ QStringLiteral("find"), QStringLiteral("ljv") }).code, 1);
}

TEST_F(Brevdict, StoreFailuresExitTwoWithTheMessage)
{
    const Result bad = Run({ QStringLiteral("article"), QStringLiteral("7") });
    EXPECT_EQ(bad.code, 2);
    // The end offset of entry 6 is looked up first.
    EXPECT_EQ(bad.err, QStringLiteral("List index out of bounds (6)\n"));

    // Too short to be read as an index. The file is replaced between runs, and the next Run must
    // report it rather than answer «not found».
    dict_.WriteFile(QStringLiteral("brev/brev.dvc"), QByteArray(471, '\0'));
    const Result shortIndex = Run({ QStringLiteral("find"), QStringLiteral("дом") });
    EXPECT_EQ(shortIndex.code, 2);
    EXPECT_EQ(shortIndex.err, QStringLiteral("Read beyond end of file\n"));

    // The damaged brev.dvc goes too, which leaves the missing brev.ogl as the one cause of
    // failure; list does not need brev.dvc.
    QFile::remove(dict_.Path(QStringLiteral("brev/brev.dvc")));
    QFile::remove(dict_.Path(QStringLiteral("brev/brev.ogl")));
    const Result missing = Run({ QStringLiteral("list") });
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("Cannot open file \""))) << missing.err.toStdString();
}

TEST_F(Brevdict, BadUsageExits64AndHelpPrintsUsage)
{
    // RunRaw gives no dictionary folder, so these must be refused on their arguments alone: no
    // command, an unknown one, a missing text, a surplus argument, an entry number in letters, an
    // unknown option, and -C without its value.
    const QStringList bad[] = {
        {},
        { QStringLiteral("frobnicate") },
        { QStringLiteral("find") },
        { QStringLiteral("list"), QStringLiteral("x") },
        { QStringLiteral("article"), QStringLiteral("один") },
        { QStringLiteral("--bogus"), QStringLiteral("list") },
        { QStringLiteral("-C") },
    };
    for (const QStringList& args : bad) {
        const Result r = RunRaw(args);
        EXPECT_EQ(r.code, 64) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: brevdict"))) << args.join(u' ').toStdString();
    }
    const Result help = RunRaw({ QStringLiteral("--help") });
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: brevdict")));
    const Result version = RunRaw({ QStringLiteral("--version") });
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, QStringLiteral("brevdict %1\n").arg(QLatin1String(brev::Version)));
}

TEST_F(Brevdict, DirectoryThatIsNotOneFails)
{
    // The arguments are well formed, so this is a failure with code 2 and no usage text.
    const Result r = RunRaw({ QStringLiteral("-C"), dict_.Path(QStringLiteral("nowhere")), QStringLiteral("list") });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, QStringLiteral("brevdict: %1 is not a directory\n").arg(dict_.Path(QStringLiteral("nowhere"))));
}

TEST_F(Brevdict, CheckPassesAndReportsProblemsByEntry)
{
    EXPECT_EQ(Run({ QStringLiteral("check") }).code, 0);
    // Entry 0 has «x» where the others have a number. check reports that as a finding with code 1,
    // unlike a store failure, which gives 2.
    dict_.WriteFile(QStringLiteral("brev/brev.ogl"),
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("-ТО‰x\r\nДОМ‰2\r\nЕЛКА‰4\r\n").toUtf8());
    const Result r = Run({ QStringLiteral("check") });
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("entry 0: end offset does not convert"))) << r.out.toStdString();
}

// The real binary: arguments, exit codes and UTF-8 output as another program sees them.
TEST_F(Brevdict, TheExecutableFollowsTheContract)
{
    QProcess p;
    p.start(QStringLiteral(BREVDICT_PATH),
        { QStringLiteral("-C"), dict_.Root(), QStringLiteral("find"), QStringLiteral("-то") });
    // An ASSERT, because the exit code and output mean nothing until the process has ended.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("0\t-ТО\n"));

    // Without -C the dictionary is taken from the working directory. The setting stays on p for
    // the starts that follow.
    p.setWorkingDirectory(dict_.Root());
    p.start(QStringLiteral(BREVDICT_PATH), { QStringLiteral("article"), QStringLiteral("2") });
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.readAllStandardOutput(), QStringLiteral("ёлка <p>дерево</p>").toUtf8());

    p.start(QStringLiteral(BREVDICT_PATH), { QStringLiteral("lookup"), QStringLiteral("ель") });
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);

    p.start(QStringLiteral(BREVDICT_PATH), { QStringLiteral("nonsense") });
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 64);

    p.start(QStringLiteral(BREVDICT_PATH), { QStringLiteral("--version") });
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("brevdict ") + brev::Version + '\n');
}

} // namespace
} // namespace brev
