/*
 * Checks brevdict build from its usage errors to the files it leaves on disk. Tests write small
 * sources into a temporary folder of their own and run the command in process through
 * RunInProcess, or through Build, which adds the command word. Brevdict starts the real tool
 * instead, where a separate process matters. Results are then read back with list, check and
 * lookup or straight from the built files. Failed builds are checked as closely as good ones:
 * their exit code, their message, and what they leave in the output folder.
 */
#include "cli/Brevdict.h"
#include "cli/CliResult.h"
#include "compiler/CompilerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace brev {
namespace {

using Result = test::CliResult;

using test::ReadBytes;
using test::WriteBytes;

// In process, with stderr taken for a terminal or not.
Result RunInProcess(const QStringList& args, bool errIsTerminal = false)
{
    // The first flag, for stdout, stays false; the second, for stderr, is the one that turns
    // progress on.
    std::ostringstream out;
    std::ostringstream err;
    const int code = cli::Run(args, { out, err, false, errIsTerminal });
    return { code, QString::fromStdString(out.str()), QString::fromStdString(err.str()) };
}

// The real tool, as a user runs it.
Result Brevdict(const QStringList& args)
{
    // Both streams are pipes here, so the tool sees no terminal and should print neither progress
    // nor escape codes.
    QProcess p;
    p.start(QStringLiteral(BREVDICT_PATH), args);
    p.waitForFinished(60000);
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError()) };
}

QStringList Args(std::initializer_list<const char*> args)
{
    QStringList out;
    for (const char* a : args)
        out.append(QString::fromUtf8(a));
    return out;
}

TEST(BuildCommand, BadUsageShowsTheUsage)
{
    // In order: nothing after the command, no --from, an unknown format, no -o, no input, an
    // unknown option, -o without its value, and --from without its value. The files named do not
    // exist, and the usage error must come first all the same.
    const QStringList cases[] = {
        Args({ "build" }),
        Args({ "build", "-o", "x", "in.tsv" }),
        Args({ "build", "--from", "csv", "-o", "x", "in" }),
        Args({ "build", "--from", "tsv", "in.tsv" }),
        Args({ "build", "--from", "tsv", "-o", "x" }),
        Args({ "build", "--from", "tsv", "-o", "x", "--zip", "in" }),
        Args({ "build", "--from", "tsv", "in", "-o" }),
        Args({ "build", "--from" }),
    };
    for (const QStringList& args : cases) {
        const Result r = RunInProcess(args);
        EXPECT_EQ(r.code, cli::ExitUsage) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("brevdict build: "))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage: brevdict build --from"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Usage that was asked for goes to stdout and counts as success; after an error it goes to
    // stderr behind the reason.
    const Result help = RunInProcess(Args({ "build", "--help" }));
    EXPECT_EQ(help.code, cli::ExitOk);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: brevdict build --from")));
}

// --abbrev FILE explains a DSL dictionary's [p] labels; a relative FILE is taken in -C's directory.
TEST(BuildCommand, AbbrevExplainsDslLabels)
{
    QTemporaryDir dir;
    // In DSL a headword starts at the margin and its article is indented by a tab. The label file
    // below has the same shape, with the label as headword and its explanation as article.
    WriteBytes(dir.filePath(QStringLiteral("in.dsl")), "\xEF\xBB\xBFдом\n\t[p]м.[/p] здание\n");
    WriteBytes(dir.filePath(QStringLiteral("labels.dsl")), "\xEF\xBB\xBFм.\n\tмужской род\n");
    const Result built = RunInProcess({ QStringLiteral("-C"), dir.path(), QStringLiteral("build"),
        QStringLiteral("--from"), QStringLiteral("dsl"), QStringLiteral("in.dsl"), QStringLiteral("-o"),
        QStringLiteral("out"), QStringLiteral("--abbrev"), QStringLiteral("labels.dsl") });
    ASSERT_EQ(built.code, cli::ExitOk) << built.err.toStdString();
    // The article file is read as UTF-16, two bytes to a unit, hence the size divided by 2 below.
    const QByteArray articles = ReadBytes(dir.filePath(QStringLiteral("out/brev/brev.uvs")));
    // The label itself stays visible as «м.», and the explanation goes into the title around it.
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(articles.constData()), articles.size() / 2)
                    .contains(QStringLiteral("title=\"мужской род\">м.</font>")));
}

// -C DIR: relative inputs and output are taken in DIR, and the process stays where it was.
TEST(BuildCommand, TakesRelativePathsInTheDirectoryOfDashC)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("src"));
    WriteBytes(dir.filePath(QStringLiteral("src/in.tsv")), "слово\tединица речи\n");
    // After --, an input may begin with a hyphen.
    WriteBytes(dir.filePath(QStringLiteral("-more.tsv")), "дом\tздание\n");
    const QString before = QDir::currentPath();
    const Result built = RunInProcess({ QStringLiteral("-C"), dir.path(), QStringLiteral("build"),
        QStringLiteral("--from"), QStringLiteral("tsv"), QStringLiteral("src/in.tsv"), QStringLiteral("-o"),
        QStringLiteral("out"), QStringLiteral("--no-index"), QStringLiteral("--"), QStringLiteral("-more.tsv") });
    ASSERT_EQ(built.code, cli::ExitOk) << built.err.toStdString();
    EXPECT_EQ(QDir::currentPath(), before);
    // The summary gives the full path although -o was relative, and its byte count must equal the
    // size of brev.uvs on disk.
    EXPECT_EQ(built.out,
        QStringLiteral("built %1: 2 entries, article file %2 bytes, with full-text index\n")
            .arg(dir.filePath(QStringLiteral("out/brev")))
            .arg(ReadBytes(dir.filePath(QStringLiteral("out/brev/brev.uvs"))).size()));
    // --no-index leaves out brev.dvc; the full-text index is a separate thing and is still
    // reported in the summary.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out/brev/brev.dvc"))));

    // The entries of both inputs are sorted together: ДОМ comes first though its file was given
    // last. The listing also shows that the dictionary can be read without brev.dvc.
    const Result listed
        = RunInProcess({ QStringLiteral("-C"), dir.filePath(QStringLiteral("out")), QStringLiteral("list") });
    EXPECT_EQ(listed.out, QStringLiteral("0\tДОМ\n1\tСЛОВО\n"));
    EXPECT_EQ(QDir::currentPath(), before);

    // A -C folder that does not exist is a failure with its own message, not bad usage.
    const Result missing = RunInProcess({ QStringLiteral("-C"), dir.filePath(QStringLiteral("nowhere")),
        QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), QStringLiteral("in.tsv"),
        QStringLiteral("-o"), QStringLiteral("out") });
    EXPECT_EQ(missing.code, cli::ExitFailure);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("not a directory"))) << missing.err.toStdString();
}

// On a terminal the progress goes to stderr and is wiped before the summary; elsewhere stderr
// stays empty.
TEST(BuildCommand, ProgressOnlyWhenStderrIsATerminal)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    WriteBytes(input, "слово\tединица речи\n");
    const QStringList args = { QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), input,
        QStringLiteral("-o"), dir.filePath(QStringLiteral("out")) };
    const Result terminal = RunInProcess(args, true);
    ASSERT_EQ(terminal.code, cli::ExitOk);
    // The carriage return goes back to the start of the line and the escape code clears what is
    // left to its right, so a short message leaves no tail of a longer one.
    EXPECT_TRUE(terminal.err.startsWith(QStringLiteral("\rbrevdict build: reading %1\x1b[K").arg(input)))
        << terminal.err.toStdString();
    // The last thing written clears the line, so that the summary does not land behind old
    // progress text.
    EXPECT_TRUE(terminal.err.endsWith(QStringLiteral("\r\x1b[K")));
    // The same arguments again, now building over the dictionary from the first run.
    EXPECT_TRUE(RunInProcess(args, false).err.isEmpty());
}

TEST(BuildCommand, BuildsChecksAndLooksUpEndToEnd)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    // Out of order on purpose, with a headword in ё and one that begins with a hyphen; check below
    // must accept what the build makes of them.
    WriteBytes(input, "слово\tединица речи\nёж\tзверь\n-то\tчастица\n");
    const QString out = dir.filePath(QStringLiteral("out"));
    const Result built = Brevdict({ QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), input,
        QStringLiteral("-o"), out, QStringLiteral("--name"), QStringLiteral("Проба") });
    ASSERT_EQ(built.code, 0) << built.err.toStdString();
    EXPECT_TRUE(built.out.contains(QStringLiteral("3 entries"))) << built.out.toStdString();
    EXPECT_TRUE(built.out.contains(QStringLiteral("Проба")));
    EXPECT_TRUE(built.err.isEmpty()) << "progress only on a terminal: " << built.err.toStdString();
    EXPECT_EQ(Brevdict({ QStringLiteral("-C"), out, QStringLiteral("check") }).code, 0);
    // «Ёж» finds the entry given as «ёж». The source's article is just «зверь», so the headword in
    // front of it in the output was added by the build, in the source's spelling.
    const Result lookup = Brevdict({ QStringLiteral("-C"), out, QStringLiteral("lookup"), QStringLiteral("Ёж") });
    EXPECT_EQ(lookup.code, 0);
    EXPECT_EQ(lookup.out, QStringLiteral("ёж зверь\n"));
    EXPECT_TRUE(Brevdict({ QStringLiteral("--help") }).out.contains(QStringLiteral("build --from")));
}

TEST(BuildCommand, BadInputFailsNamingTheLineAndChangesNothing)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    const QString out = dir.filePath(QStringLiteral("out"));
    // A good build comes first, so that the failed one has a dictionary it could damage.
    WriteBytes(input, "слово\tединица речи\n");
    ASSERT_EQ(Brevdict({ QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), input,
                           QStringLiteral("-o"), out })
                  .code,
        0);
    const QByteArray before = ReadBytes(out + QStringLiteral("/brev/brev.ogl"));

    // The first line is good, so the build fails partway through its input. A line without a tab
    // ends the build even without --strict, unlike the refused entries further down, which are
    // skipped.
    WriteBytes(input, "новое\tслово\nплохо без табуляции\n");
    const Result r = Brevdict(
        { QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), input, QStringLiteral("-o"), out });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, QStringLiteral("brevdict build: %1:2: no tab between headword and article\n").arg(input));
    // The word list must be the same byte for byte. The count below includes hidden files, so a
    // leftover of the failed build in this folder would show as a fifth.
    EXPECT_EQ(ReadBytes(out + QStringLiteral("/brev/brev.ogl")), before);
    // The three files and the full-text index.
    EXPECT_EQ(QDir(out + QStringLiteral("/brev")).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST(BuildCommand, AnInputThatIsNotARegularFileIsNamedAndRefused)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    // Stands next to in.index, so that the dictd case cannot fail for want of its data file.
    WriteBytes(dir.filePath(QStringLiteral("in.dict")), "");
    struct Case {
        const char* format;
        const char* name;
        bool fifo; // else a link to /dev/zero
    };
    // Opening a FIFO that nobody writes to would normally block, and /dev/zero has no end. A build
    // that tried to read either would hang, so the refusal has to come from the kind of file.
    for (const Case& c : { Case { "tsv", "in.tsv", true }, Case { "dsl", "in.dsl", true },
             Case { "stardict", "in.ifo", false }, Case { "dictd", "in.index", false } }) {
        const QString input = dir.filePath(QString::fromLatin1(c.name));
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), input));
        const Result r = RunInProcess({ QStringLiteral("build"), QStringLiteral("--from"),
            QString::fromLatin1(c.format), input, QStringLiteral("-o"), out });
        EXPECT_EQ(r.code, 2) << c.format;
        EXPECT_EQ(r.err.toStdString(),
            QStringLiteral("brevdict build: %1: cannot open: not a regular file\n").arg(input).toStdString());
    }
    // None of the four attempts may leave a dictionary folder behind.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/brev")));
}

// A power cut must not leave the dictionary's name on files that never reached the disk: each
// file and the fresh folder are synced before the switch, and the switch itself after it. Seen
// from the system calls the real tool makes, for a first build (a rename) and a rebuild (an
// exchange of the two folders).
TEST(BuildCommand, TheNewDictionaryIsOnDiskBeforeItTakesTheEarliersPlace)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    WriteBytes(input, "слово\tединица речи\n");
    // strace names a synced folder by its real path.
    const QString out = QDir(dir.path()).canonicalPath() + QStringLiteral("/out");
    const QString log = dir.filePath(QStringLiteral("calls"));
    for (const char* build : { "first", "again" }) {
        QProcess p;
        // The leak checker of a sanitized build cannot run under ptrace.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Appended to what is already set, so the caller's other options stay in force.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
            env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        p.setProcessEnvironment(env);
        // -f follows threads and child processes, and -y prints the path behind each descriptor,
        // without which an fsync would show just a number. -qq drops strace's own notes, and -o
        // sends the calls to the log, away from the tool's stderr.
        p.start(strace,
            { QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync,rename,renameat,renameat2"),
                QStringLiteral(BREVDICT_PATH), QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"),
                input, QStringLiteral("-o"), out });
        ASSERT_TRUE(p.waitForFinished(60000));
        // strace ends with the exit code of the program it ran, so this is the build's own result.
        ASSERT_EQ(p.exitCode(), 0) << build << ": " << p.readAllStandardError().toStdString();

        // Each call as "name path": the synced file's or folder's path, or the renamed one's.
        static const QRegularExpression call(
            QStringLiteral(R"re(^\d+\s+(\w+)\((?:\d+<([^>]*)>|AT_FDCWD(?:<[^>]*>)?, "([^"]*)"|"([^"]*)"))re"));
        QStringList calls;
        // A line such as «123 fsync(5</tmp/x/out>) = 0» becomes «fsync /tmp/x/out». The number in
        // front is the process id that -f adds. Lines of another shape are passed over.
        for (const QString& line : QString::fromUtf8(ReadBytes(log)).split(u'\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = call.match(line);
            // One of captures 2 to 4 holds the path and the others are empty, so joining them
            // gives the path whichever form the call had. renameat2 has to be replaced before
            // renameat; the other way round it would end up as «rename2».
            if (m.hasMatch())
                calls.append(m.captured(1)
                                 .replace(QStringLiteral("renameat2"), QStringLiteral("rename"))
                                 .replace(QStringLiteral("renameat"), QStringLiteral("rename"))
                    + u' ' + m.captured(2) + m.captured(3) + m.captured(4));
        }
        // The switch is the call that moves the brev.new- folder away from its temporary name. Its
        // position divides the list into what came before and what came after.
        const qsizetype switchAt
            = calls.indexOf(QRegularExpression(QStringLiteral("^rename %1/brev\\.new-\\w+$").arg(out)));
        ASSERT_GE(switchAt, 0) << build << ": " << calls.join(u'\n').toStdString();
        // Everything after the first space, so a path that contains spaces stays whole.
        const QString fresh = calls[switchAt].section(u' ', 1);
        const QStringList before = calls.mid(0, switchAt);
        // The empty name stands for the fresh folder itself: syncing a file does not by itself
        // secure its name in the folder. The order among these four is left open.
        for (const char* name : { "/brev.ogl", "/brev.uvs", "/brev.dvc", "" })
            EXPECT_TRUE(before.contains(QStringLiteral("fsync ") + fresh + QLatin1String(name)))
                << build << ": " << name << " not synced before the switch:\n"
                << calls.join(u'\n').toStdString();
        // The new name is recorded in the parent folder, so that folder needs its own sync.
        // Looking only past switchAt keeps an earlier sync from counting.
        EXPECT_TRUE(calls.mid(switchAt + 1).contains(QStringLiteral("fsync ") + out))
            << build << ": the switch is not synced:\n"
            << calls.join(u'\n').toStdString();
    }
    // Both builds wrote to the same folder, so this checks the dictionary that the rebuild put in
    // place.
    EXPECT_EQ(Brevdict({ QStringLiteral("-C"), out, QStringLiteral("check") }).code, 0);
}

// The build command in process, its arguments after the command word.
Result Build(const QStringList& args)
{
    return RunInProcess(QStringList(QStringLiteral("build")) + args);
}

// A file of another kind is named for what it looks like, with the --from that reads it; a dictd
// dictionary is read whichever of its names are given.
TEST(BuildCommand, InputOfAnotherKindSaysWhichFromToUse)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("d"));
    test::WriteBytes(base + QStringLiteral(".ifo"), "StarDict's dict ifo file\nversion=2.4.2\n");
    // A dictd index line holds the word, then offset and length in base-64 digits: A is 0 and E is
    // 4, which is the word «word» without its line break in the .dict.dz file.
    test::WriteBytes(base + QStringLiteral(".index"), "word\tA\tE\n");
    test::WriteBytes(base + QStringLiteral(".dict.dz"), test::Gzip("word\n"));
    // The size is given because the data contains zero bytes, at the first of which a plain C
    // string would end. The literal is split after \x7F because the E that follows would be read
    // as another hex digit.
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
    // The first four name a file that the given --from cannot read. The last three name one dictd
    // dictionary by both of its files, by its data file alone, and by the name they share.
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
        const Result r = Build(QStringList { QStringLiteral("--from"), QString::fromLatin1(c.from) } + c.inputs
            + QStringList { QStringLiteral("-o"), out });
        if (c.message.isEmpty()) {
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            // One entry even when both files are given: they are taken as one dictionary and not
            // read as two inputs.
            EXPECT_TRUE(r.out.contains(QStringLiteral(": 1 entries"))) << r.out.toStdString();
        } else {
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(r.err, QStringLiteral("brevdict build: %1\n").arg(c.message));
        }
    }
}

// The output folder may be one a dictionary came in, with brev/ a link to a folder of the user's:
// the link is replaced by the new dictionary's folder, and what it points at is left alone.
TEST(BuildCommand, ALinkInTheDictionarysPlaceIsReplacedNotFollowed)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    test::WriteBytes(input, "слово\tединица\n");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    // Two kinds of link: one to a folder that exists and one whose target does not.
    for (const QString& target : { elsewhere, missing }) {
        SCOPED_TRACE(target.toStdString());
        const QString out = dir.filePath(QStringLiteral("out"));
        // The pass before left a built dictionary here, so both folders are made anew and the link
        // can take the free name.
        QDir(out).removeRecursively();
        QDir(elsewhere).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(elsewhere) && QDir().mkpath(out));
        // Has the name of one of the dictionary's own files, so a build that followed the link
        // would overwrite it.
        test::WriteBytes(elsewhere + QStringLiteral("/brev.ogl"), "the user's");
        test::WriteBytes(elsewhere + QStringLiteral("/notes.txt"), "notes");
        ASSERT_TRUE(QFile::link(target, out + QStringLiteral("/brev")));
        const Result r = Build({ QStringLiteral("--from"), QStringLiteral("tsv"), input, QStringLiteral("-o"), out });
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo(out + QStringLiteral("/brev")).isSymLink());
        EXPECT_TRUE(QFileInfo(out + QStringLiteral("/brev/brev.uvs")).isFile());
        // Hidden entries are listed too: neither the temporary folder nor the replaced link may
        // remain beside brev.
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("brev") });
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files),
            (QStringList { QStringLiteral("brev.ogl"), QStringLiteral("notes.txt") }));
        EXPECT_EQ(test::ReadBytes(elsewhere + QStringLiteral("/brev.ogl")), QByteArray("the user's"));
        // Following the dangling link would have created its target.
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_EQ(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3); // in.tsv elsewhere out
    }
}

// The same check on the TSV importer's own path, which keeps articles as the file's UTF-8.
TEST(BuildCommand, ADeeplyNestedArticleIsNotedAndRefusedWhenStrict)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    const QString out = dir.filePath(QStringLiteral("out"));
    test::WriteBytes(input, "слово\tединица\nбомба\t" + QByteArray("<i>").repeated(300) + "x\n");
    const QStringList args = { QStringLiteral("--from"), QStringLiteral("tsv"), input, QStringLiteral("-o"), out };
    const QString message = QStringLiteral(
        "brevdict build: %1:2: the article of \"бомба\" nests its markup 300 levels deep, more than 256")
                                .arg(input);
    // Without --strict the depth earns a note and the article is kept, which is why the summary
    // still counts 2 entries.
    const Result lenient = Build(args);
    EXPECT_EQ(lenient.code, 0) << lenient.err.toStdString();
    EXPECT_EQ(lenient.err, message + QStringLiteral("; kept, though the viewer may not show it\n"));
    EXPECT_TRUE(lenient.out.contains(QStringLiteral(": 2 entries, "))) << lenient.out.toStdString();

    // Added to a copy, so args itself stays without --strict. The message is the same but now ends
    // the build, so the words about keeping the article are missing.
    const Result strict = Build(QStringList(args) << QStringLiteral("--strict"));
    EXPECT_EQ(strict.code, 2);
    EXPECT_EQ(strict.err, message + u'\n');
}

TEST(BuildCommand, RefusedEntriesAreSkippedWithWarningsUnlessStrict)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    const QString out = dir.filePath(QStringLiteral("out"));
    test::WriteBytes(input, "слово\tединица\n\tбез слова\nx<y\tz\nещё\tодно\n");
    const QStringList args = { QStringLiteral("--from"), QStringLiteral("tsv"), input, QStringLiteral("-o"), out };
    const Result lenient = Build(args);
    EXPECT_EQ(lenient.code, 0) << lenient.err.toStdString();
    EXPECT_EQ(lenient.err,
        QStringLiteral("brevdict build: %1:2: empty headword; entry skipped\n"
                       "brevdict build: %1:3: headword \"x<y\" contains '<', which would start markup in its "
                       "article; entry skipped\n")
            .arg(input));
    EXPECT_TRUE(lenient.out.contains(QStringLiteral(": 2 entries, ")) && lenient.out.endsWith(u", 2 skipped\n"))
        << lenient.out.toStdString();

    const Result strict = Build(QStringList(args) << QStringLiteral("--strict"));
    EXPECT_EQ(strict.code, 2);
    EXPECT_EQ(strict.err, QStringLiteral("brevdict build: %1:2: empty headword\n").arg(input));

    // With its one entry refused nothing is left to build, and that is a failure even without
    // --strict. The check looks at the end of stderr because the warning for the skipped line may
    // come before it.
    test::WriteBytes(input, "\tпусто\n");
    const Result none = Build(args);
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(
        none.err.endsWith(QStringLiteral("brevdict build: %1: every entry was refused (1 skipped)\n").arg(input)))
        << none.err.toStdString();
}

} // namespace
} // namespace brev
