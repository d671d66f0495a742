/*
 * Implements the brevdict command line on top of the dictionary library. Run parses the options
 * before the command word, then either passes the remaining arguments to a command's own Run
 * function or handles list, check, article and page here. Those four open the dictionary afresh,
 * write their results through WriteText and report a dictionary Exception as ExitFailure. Results
 * go to io.out, messages to io.err, and the returned number is the exit code.
 */
#include "Brevdict.h"

#include "BuildCommand.h"
#include "IndexCommand.h"
#include "InstallDict.h"
#include "LookupCommand.h"
#include "PlainText.h"
#include "SearchCommand.h"
#include "UnknownCommand.h"
#include "brev/Version.h"
#include "dictionary/ArticlePage.h"
#include "dictionary/Check.h"
#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "dictionary/Search.h"
#include "lookup/Lookup.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>

namespace brev::cli {

namespace {

// List passes false for articles, as it prints headwords only; Article and Check read article text
// and pass true.
std::unique_ptr<Dictionary> Open(const QString& root, bool articles)
{
    return Dictionary::Open(root, articles);
}

// Entry 0 with the headword "abc" gives "0<TAB>abc". The number is the same index that article and
// page take.
QString EntryLine(const Dictionary& d, qint32 i)
{
    return QString::number(i) + u'\t' + d.Headword(i).toString() + u'\n';
}

// Gathers lines into chunks because WriteText flushes on each call, and a flush for every entry
// would be slow on a large dictionary.
int List(const QString& root, Streams io)
{
    const std::unique_ptr<Dictionary> opened = Open(root, false);
    const Dictionary& d = *opened;
    QString chunk;
    for (qint32 i = 0; i < d.Count(); ++i) {
        chunk += EntryLine(d, i);
        // The shift binds tighter than the comparison, so the limit is 65536 UTF-16 units; a chunk
        // passes it by at most one line.
        if (chunk.size() > 1 << 16) {
            WriteText(io.out, chunk);
            chunk.clear();
        }
    }
    // Writes what the last full chunk left over; with no entries this is an empty text and the
    // result is still ExitOk.
    WriteText(io.out, chunk);
    return ExitOk;
}

// Serves both article and page. The plain article goes out without an added newline, so the output
// is just the stored text as UTF-8; page wraps the same text with its headword. The index is not
// compared with the entry count here.
int Article(const QString& root, qint32 index, bool page, Streams io)
{
    const std::unique_ptr<Dictionary> opened = Open(root, true);
    Dictionary& d = *opened;
    const QString article = d.ReadArticle(index);
    WriteText(io.out, page ? ComposeArticlePage(article, d.Headword(index)) : article);
    return ExitOk;
}

// Prints each problem on io.out as it is reported and the total on io.err, so the list can be
// redirected without the summary. The exit code depends on the count that CheckDictionary returns,
// not on the text collected.
int Check(const QString& root, Streams io)
{
    const std::unique_ptr<Dictionary> opened = Open(root, true);
    Dictionary& d = *opened;
    QString found;
    qint64 problems = 0;
    // The check runs inside the callback, where the view of the article file is handed over; only
    // the count and the collected text are used after it.
    d.ReadWholeArticleFile([&](QByteArrayView articleFile) {
        problems = CheckDictionary(d, articleFile, [&](const Problem& p) {
            // A negative entry marks a problem of the letter index rather than of one entry. The
            // message is appended after arg(), so a "%1" inside it stays as it is.
            found += (p.entry >= 0 ? QStringLiteral("entry %1: ").arg(p.entry) : QStringLiteral("letter index: "))
                + p.message + u'\n';
            if (found.size() > 1 << 16) {
                WriteText(io.out, found);
                found.clear();
            }
        });
    });
    WriteText(io.out, found);
    if (problems > 0) {
        WriteText(io.err, QStringLiteral("%1 problem(s) found\n").arg(problems));
        return ExitNoMatch;
    }
    return ExitOk;
}

} // namespace

QString UsageText()
{
    return QStringLiteral(
        "usage: brevdict [-C DIR] COMMAND [ARG]\n"
        "\n"
        "  list            every entry as INDEX<TAB>HEADWORD, in order\n"
        "  find [--json] TEXT\n"
        "                  the first entry whose headword begins with TEXT (exit 1: none)\n"
        "  article INDEX   the article text of an entry, UTF-8, exactly\n"
        "  page INDEX      the composed page of an entry, UTF-8, exactly\n"
        "  lookup [--json] [TEXT]\n"
        "                  the article of the entry TEXT or one of its word forms finds, as readable\n"
        "                  text; a miss names the nearest headwords on stderr (exit 1). Without\n"
        "                  TEXT, each line of standard input in turn (exit 1: some not found)\n"
        "  --json          (find, lookup, search) one JSON object a line per answer\n"
        "  check           validate the dictionary files (exit 1 on any problem)\n"
        "  unknown [FILE]  each word of the text (standard input without FILE) that lookup does not\n"
        "                  find, once, in order (exit 1: some were printed)\n"
        "  build --from tsv|dsl|stardict|dictd INPUT... -o DIR [--no-index] [--no-fts] [--name TEXT] [--strict]\n"
        "                  build a dictionary (exit 2 on bad input; build --help for more)\n"
        "  search [--limit N] [--json] QUERY...\n"
        "                  the articles whose text holds the words, in any form (exit 1: none;\n"
        "                  \"a phrase\", -word, word*; search --help for more)\n"
        "  index [DIR]     add the full-text index to the dictionary in DIR (or here)\n"
        "  install-dict [--yes] DIR\n"
        "                  put the dictionary built in DIR where the desktop menu entry opens it\n"
        "\n"
        "  -C DIR          run as if started in DIR; the dictionary is DIR/brev/brev.*\n"
        "  --help          this text\n"
        "  --version       the version\n"
        "\n"
        "Exit codes, the same for every command: 0 done, 1 nothing found (for lookup from standard input:\n"
        "some line not found or refused) or problems found, 2 the dictionary or input failed,\n"
        "64 bad usage.\n");
}

// Passes the byte count explicitly, so a NUL character inside the text does not cut it short. The
// flush keeps output and messages in step when both streams end in one terminal, at a cost that
// makes callers with many lines batch them.
void WriteText(std::ostream& s, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    s.write(utf8.constData(), utf8.size());
    s.flush();
}

// Checks in a fixed order: option errors, --help, --version, a missing command, then the command
// itself. So --help wins over --version, and either works beside a directory that does not exist.
int Run(const QStringList& args, Streams io)
{
    const auto usage = [&](const QString& why) {
        WriteText(io.err, QStringLiteral("brevdict: %1\n\n").arg(why) + UsageText());
        return ExitUsage;
    };
    QCommandLineParser parser;
    // Options come before the command word; everything after it is taken as it stands, also
    // when it begins with a hyphen.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    // The value name makes -C take an argument. Without -C the value is empty, which the code
    // below treats as no directory given.
    const QCommandLineOption directoryOption(QStringLiteral("C"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption helpOption(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({ directoryOption, helpOption, versionOption });
    // The first element stands for the program, as in argv.
    if (!parser.parse(QStringList(QStringLiteral("brevdict")) + args))
        return usage(parser.errorText());
    if (parser.isSet(helpOption)) {
        WriteText(io.out, UsageText());
        return ExitOk;
    }
    if (parser.isSet(versionOption)) {
        WriteText(io.out, QStringLiteral("brevdict %1\n").arg(QLatin1String(Version)));
        return ExitOk;
    }
    QStringList rest = parser.positionalArguments();
    if (rest.isEmpty()) {
        WriteText(io.err, UsageText());
        return ExitUsage;
    }
    // What stays in rest belongs to the command: "find --json abc" leaves "--json" and "abc",
    // while "--json find abc" already failed above as an unknown option.
    const QString command = rest.takeFirst();
    const QString directory = parser.value(directoryOption);
    // Prints its own message, so a caller only has to return ExitFailure. An empty directory
    // passes untested and reaches the command as an empty string.
    const auto directoryMissing = [&] {
        if (directory.isEmpty() || QFileInfo(directory).isDir())
            return false;
        WriteText(io.err, QStringLiteral("brevdict: %1 is not a directory\n").arg(directory));
        return true;
    };
    // For this command and the six after it the directory is tested before their arguments are
    // looked at. They return outside the try below, which covers only the commands in the table.
    if (command == u"build")
        return directoryMissing() ? ExitFailure : RunBuild(rest, directory, io);
    if (command == u"install-dict")
        return directoryMissing() ? ExitFailure : RunInstallDict(rest, directory, io);
    if (command == u"lookup")
        return directoryMissing() ? ExitFailure : RunLookup(rest, directory, io);
    if (command == u"find")
        return directoryMissing() ? ExitFailure : RunFind(rest, directory, io);
    if (command == u"unknown")
        return directoryMissing() ? ExitFailure : RunUnknown(rest, directory, io);
    if (command == u"search")
        return directoryMissing() ? ExitFailure : RunSearch(rest, directory, io);
    if (command == u"index")
        return directoryMissing() ? ExitFailure : RunIndex(rest, directory, io);

    // Each command with the number of arguments it takes.
    struct Command {
        const char16_t* name;
        int arguments;
    };
    // A name added here also needs its own branch in the try block: whatever is neither list nor
    // check falls through to Article there.
    static constexpr Command kCommands[] = { { u"list", 0 }, { u"check", 0 }, { u"article", 1 }, { u"page", 1 } };
    const auto known = std::find_if(
        std::begin(kCommands), std::end(kCommands), [&](const Command& c) { return command == QStringView(c.name); });
    if (known == std::end(kCommands))
        return usage(QStringLiteral("unknown command %1").arg(command));
    // Also guarantees that rest[0] exists for article and page below.
    if (rest.size() != known->arguments)
        return usage(QStringLiteral("%1 takes %2 argument(s)").arg(command).arg(known->arguments));
    qint32 index = 0;
    if (command == u"article" || command == u"page") {
        bool ok = false;
        // Base 10 is fixed, so "010" is entry 10 and "0x10" is refused, as is a number too large
        // for an int.
        index = rest[0].toInt(&ok, 10);
        if (!ok)
            return usage(QStringLiteral("not an entry number: %1").arg(rest[0]));
    }

    // Tested last, so a wrong command or argument gives ExitUsage even when the directory is
    // missing too.
    if (directoryMissing())
        return ExitFailure;
    try {
        if (command == u"list")
            return List(directory, io);
        if (command == u"check")
            return Check(directory, io);
        // Only article and page are left here, and the comparison picks the composed page or the
        // plain text.
        return Article(directory, index, command == u"page", io);
    } catch (const Exception& e) {
        // Chunks that list or check wrote before the exception stay written; the exit code tells
        // that the output is incomplete.
        WriteText(io.err, e.Message() + u'\n');
        return ExitFailure;
    }
}

} // namespace brev::cli
