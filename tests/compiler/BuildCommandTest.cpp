#include "CompilerTestSupport.h"

#include "compiler/BuildCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

namespace brev {
namespace {

struct Result {
    int exit;
    QString out;
    QString err;
};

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

TEST(BuildCommand, BuildsChecksAndLooksUpEndToEnd)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.tsv"));
    test::WriteBytes(input, "слово\tединица речи\nёж\tзверь\n-то\tчастица\n");
    const QString out = dir.filePath(QStringLiteral("out"));
    const Result built = Brevdict({ QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), input,
        QStringLiteral("-o"), out, QStringLiteral("--name"), QStringLiteral("Проба") });
    ASSERT_EQ(built.exit, 0) << built.err.toStdString();
    EXPECT_TRUE(built.out.contains(QStringLiteral("3 entries"))) << built.out.toStdString();
    EXPECT_TRUE(built.out.contains(QStringLiteral("Проба")));
    EXPECT_TRUE(built.err.isEmpty()) << "progress only on a terminal: " << built.err.toStdString();
    EXPECT_EQ(Brevdict({ QStringLiteral("-C"), out, QStringLiteral("check") }).exit, 0);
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
    const QByteArray before = test::ReadBytes(out + QStringLiteral("/brev/brev.ogl"));

    test::WriteBytes(input, "новое\tслово\nплохо без табуляции\n");
    const Result r = Brevdict(
        { QStringLiteral("build"), QStringLiteral("--from"), QStringLiteral("tsv"), input, QStringLiteral("-o"), out });
    EXPECT_EQ(r.exit, 2);
    EXPECT_EQ(r.err, QStringLiteral("brevdict build: %1:2: no tab between headword and article\n").arg(input));
    EXPECT_EQ(test::ReadBytes(out + QStringLiteral("/brev/brev.ogl")), before);
    EXPECT_EQ(QDir(out + QStringLiteral("/brev")).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(BuildCommand, AnInputThatIsNotARegularFileIsNamedAndRefused)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    test::WriteBytes(dir.filePath(QStringLiteral("in.dict")), "");
    struct Case {
        const char* format;
        const char* name;
        bool fifo; // else a link to /dev/zero
    };
    for (const Case& c : { Case { "tsv", "in.tsv", true }, Case { "dsl", "in.dsl", true },
             Case { "stardict", "in.ifo", false }, Case { "dictd", "in.index", false } }) {
        const QString input = dir.filePath(QString::fromLatin1(c.name));
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), input));
        const Result r
            = Build({ QStringLiteral("--from"), QString::fromLatin1(c.format), input, QStringLiteral("-o"), out });
        EXPECT_EQ(r.exit, 2) << c.format;
        EXPECT_EQ(r.err.toStdString(),
            QStringLiteral("brevdict build: %1: cannot open: not a regular file\n").arg(input).toStdString());
    }
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/brev")));
}

} // namespace
} // namespace brev
