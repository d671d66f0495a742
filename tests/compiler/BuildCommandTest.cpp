/*
 * Tests the build command in two ways: Build calls RunBuild in the test process, and Brevdict
 * starts the real executable, for which build is one of the arguments. Both return the exit code
 * with the two outputs as text. The tests write small source files into a temporary folder, build
 * into its out subfolder and compare messages to the letter. Exit 0 means built, 2 that the input
 * was refused and 64 that the command line was wrong. Several tests build into the same folder
 * again, so the order of their steps matters.
 */
#include "CompilerTestSupport.h"

#include "compiler/BuildCommand.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <sstream>

namespace brev {
namespace {

struct Result {
    int exit;
    QString out;
    QString err;
};

// The arguments are those that follow the word build on a real command line. The streams are
// strings, so nothing reaches the test's own output.
Result Build(const QStringList& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int exit = RunBuild(args, out, err);
    return { exit, QString::fromStdString(out.str()), QString::fromStdString(err.str()) };
}

// The real tool, as a user runs it.
Result Brevdict(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(BREVDICT_PATH), args);
    p.waitForFinished(60000);
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError()) };
}

TEST(BuildCommand, BadUsageShowsTheUsage)
{
    // In order: no arguments, no --from, an unknown kind, no -o, no input file, an unknown option,
    // and -o without its value.
    const QStringList cases[] = {
        {},
        { QStringLiteral("-o"), QStringLiteral("x"), QStringLiteral("in.tsv") },
        { QStringLiteral("--from"), QStringLiteral("csv"), QStringLiteral("-o"), QStringLiteral("x"),
            QStringLiteral("in") },
        { QStringLiteral("--from"), QStringLiteral("tsv"), QStringLiteral("in.tsv") },
        { QStringLiteral("--from"), QStringLiteral("tsv"), QStringLiteral("-o"), QStringLiteral("x") },
        { QStringLiteral("--from"), QStringLiteral("tsv"), QStringLiteral("-o"), QStringLiteral("x"),
            QStringLiteral("--zip"), QStringLiteral("in") },
        { QStringLiteral("--from"), QStringLiteral("tsv"), QStringLiteral("in"), QStringLiteral("-o") },
    };
    for (const QStringList& args : cases) {
        const Result r = Build(args);
        EXPECT_EQ(r.exit, 64) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: brevdict build --from"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// The steps share one output folder: build fills it, then check and lookup read it in processes of
// their own, so what they find must have reached the disk.
TEST(BuildCommand, BuildsChecksAndLooksUpEndToEnd)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    // Three entries, one of them with a headword that begins with a hyphen, and not in
    // alphabetical order.
    test::WriteBytes(input, "слово\tединица речи\nёж\tзверь\n-то\tчастица\n");
    const QString out = dir.filePath(QStringLiteral("out"));
    const Result built = Brevdict({ QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), input,
        QStringLiteral("-o"), out, QStringLiteral("--name"), QStringLiteral("Проба") });
    ASSERT_EQ(built.exit, 0) << built.err.toStdString();
    EXPECT_TRUE(built.out.contains(QStringLiteral("3 entries"))) << built.out.toStdString();
    EXPECT_TRUE(built.out.contains(QStringLiteral("Проба")));
    EXPECT_TRUE(built.err.isEmpty()) << "progress only on a terminal: " << built.err.toStdString();
    EXPECT_EQ(Brevdict({ QStringLiteral("-C"), out, QStringLiteral("check") }).exit, 0);
    // The word is asked with a capital Ё, while the source and the printed article have a small
    // one.
    const Result lookup = Brevdict({ QStringLiteral("-C"), out, QStringLiteral("lookup"), QStringLiteral("Ёж") });
    EXPECT_EQ(lookup.exit, 0);
    EXPECT_EQ(lookup.out, QStringLiteral("ёж зверь\n"));
    EXPECT_TRUE(Brevdict({ QStringLiteral("--help") }).out.contains(QStringLiteral("build --from")));
}

TEST(BuildCommand, BadInputFailsNamingTheLineAndChangesNothing)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    const QString out = dir.filePath(QStringLiteral("out"));
    test::WriteBytes(input, "слово\tединица речи\n");
    ASSERT_EQ(Brevdict({ QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), input,
                           QStringLiteral("-o"), out })
                  .exit,
        0);
    // Taken after a good build, as the state that the failed build below has to leave alone.
    const QByteArray before = test::ReadBytes(out + QStringLiteral("/brev/brev.ogl"));

    test::WriteBytes(input, "новое\tслово\nплохо без табуляции\n");
    const Result r = Brevdict(
        { QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), input, QStringLiteral("-o"), out });
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err, QStringLiteral("brevdict build: %1:2: no tab between headword and article\n").arg(input));
    EXPECT_EQ(test::ReadBytes(out + QStringLiteral("/brev/brev.ogl")), before);
    // Hidden files are counted too, so a temporary file left under a dotted name would raise the
    // number above three.
    EXPECT_EQ(QDir(out + QStringLiteral("/brev")).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A file of another kind is named for what it looks like, with the --from that reads it; a dictd
// dictionary is read whichever of its names are given.
TEST(BuildCommand, InputOfAnotherKindSaysWhichFromToUse)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("d"));
    test::WriteBytes(base + QStringLiteral(".ifo"), "StarDict's dict ifo file\nversion=2.4.2\n");
    // In a dictd index the offset and length are base-64 digits: A is 0 and E is 4, so the entry
    // is the first four bytes of the text packed below, "word".
    test::WriteBytes(base + QStringLiteral(".index"), "word\tA\tE\n");
    test::WriteBytes(base + QStringLiteral(".dict.dz"), test::Gzip("word\n"));
    // The length of 12 is given because the data holds NUL bytes, at which a plain C string would
    // end. The literal is split after \x7F because E is a hexadecimal digit and would otherwise
    // become part of the escape.
    test::WriteBytes(base + QStringLiteral(".bin"),
        QByteArray("\x7F"
                   "ELF\x02\x01\x01\0\0\0\x03\0",
            12));
    const QString out = dir.filePath(QStringLiteral("out"));
    struct Case {
        const char* from;
        QStringList inputs;
        QString message; // empty: builds
    };
    // The first four cases give a kind that does not fit the file and must fail. The last three
    // name the same dictd dictionary by both files, by the text file alone and by the bare base
    // name, and each must build.
    const Case cases[] = {
        { "dictd", { base + QStringLiteral(".ifo") },
            base + QStringLiteral(".ifo looks like a StarDict dictionary (give its .ifo file): use --from stardict") },
        { "dsl", { base + QStringLiteral(".dict.dz") },
            base + QStringLiteral(".dict.dz looks like a dictd dictionary: use --from dictd") },
        { "tsv", { base + QStringLiteral(".index") },
            base + QStringLiteral(".index looks like a dictd dictionary: use --from dictd") },
        { "dsl", { base + QStringLiteral(".bin") }, base + QStringLiteral(".bin: binary data, not a dsl source") },
        { "dictd", { base + QStringLiteral(".index"), base + QStringLiteral(".dict.dz") }, QString() },
        { "dictd", { base + QStringLiteral(".dict.dz") }, QString() },
        { "dictd", { base }, QString() },
    };
    for (const Case& c : cases) {
        // All cases write to the same folder, so the second and third successful builds also
        // replace an existing dictionary.
        const Result r = Build(QStringList { QStringLiteral("--from"), QString::fromLatin1(c.from) } + c.inputs
            + QStringList { QStringLiteral("-o"), out });
        if (c.message.isEmpty()) {
            EXPECT_EQ(r.exit, 0) << r.err.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral(": 1 entries"))) << r.out.toStdString();
        } else {
            EXPECT_EQ(r.exit, 2);
            EXPECT_EQ(r.err, QStringLiteral("brevdict build: %1\n").arg(c.message));
        }
    }
}

TEST(BuildCommand, RefusedEntriesAreSkippedWithWarningsUnlessStrict)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    const QString out = dir.filePath(QStringLiteral("out"));
    test::WriteBytes(input, "слово\tединица\n\tбез слова\nx<y\tz\nещё\tодно\n");
    const QStringList args = { QStringLiteral("--from"), QStringLiteral("tsv"), input, QStringLiteral("-o"), out };
    const Result lenient = Build(args);
    EXPECT_EQ(lenient.exit, 0) << lenient.err.toStdString();
    EXPECT_EQ(lenient.err,
        QStringLiteral("brevdict build: %1:2: empty headword; entry skipped\n"
                       "brevdict build: %1:3: headword \"x<y\" contains '<', which would start markup in its "
                       "article; entry skipped\n")
            .arg(input));
    EXPECT_TRUE(lenient.out.contains(QStringLiteral(": 2 entries, ")) && lenient.out.endsWith(u", 2 skipped\n"))
        << lenient.out.toStdString();

    const Result strict = Build(QStringList(args) << QStringLiteral("--strict"));
    EXPECT_EQ(strict.exit, 2);
    EXPECT_EQ(strict.err, QStringLiteral("brevdict build: %1:2: empty headword\n").arg(input));

    // With its only entry refused, even a lenient build fails, as there is nothing to put into a
    // dictionary.
    test::WriteBytes(input, "\tпусто\n");
    const Result none = Build(args);
    EXPECT_EQ(none.exit, 2);
    // Only the end is compared, because the warning for the skipped line is printed before this
    // final message.
    EXPECT_TRUE(
        none.err.endsWith(QStringLiteral("brevdict build: %1: every entry was refused (1 skipped)\n").arg(input)))
        << none.err.toStdString();
}

} // namespace
} // namespace brev
