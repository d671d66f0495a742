/*
 * Turns the arguments of the build command into one BuildRequest and reports what BuildDictionary
 * makes of it. Bad usage is settled before anything is built: the reason and the usage text go to
 * the error stream and ExitUsage is returned. The request carries callbacks for progress,
 * warnings, notes and, unless refused, the full-text step. They share the error stream, where on a
 * terminal the progress occupies one line that is redrawn in place, so other messages wipe it
 * first. The callbacks hold the local streams by reference and must not be called after RunBuild
 * returns.
 */
#include "BuildCommand.h"

#include "IndexCommand.h"
#include "compiler/BuildDictionary.h"
#include "dictionary/Exceptions.h"

#include <QCommandLineParser>
#include <QDir>

namespace brev::cli {

// Shown on out for --help and after the reason on err for bad usage. The format names are spelled
// out here but matched by InputFormatNamed, so the two must be kept in step.
QString BuildUsageText()
{
    return QStringLiteral(
        "usage: brevdict build --from tsv|dsl|stardict|dictd INPUT... -o DIR [--no-index] [--no-fts] [--name TEXT] "
        "[--strict]\n"
        "                      [--abbrev FILE]\n"
        "\n"
        "  Writes DIR/brev/brev.ogl, DIR/brev/brev.uvs and, unless --no-index, DIR/brev/brev.dvc;\n"
        "  unless --no-fts, the full-text index DIR/brev/brev.fts (brevdict index adds it later).\n"
        "  tsv       HEADWORD<TAB>ARTICLE-HTML lines, UTF-8\n"
        "  dsl       DSL source (.dsl or .dsl.dz)\n"
        "  stardict  the .ifo file, with its .idx, .dict or .dict.dz and .syn beside it\n"
        "  dictd     the .index file, with its .dict or .dict.dz beside it\n"
        "  --name    the dictionary's title in the summary, in place of the one the input gives\n"
        "  --strict  stop at the first refused entry instead of skipping it with a warning, and at\n"
        "            an article too large or nested too deep for a page instead of keeping it\n"
        "  --abbrev  dsl: the abbreviations file that explains [p] labels (default: NAME_abrv.dsl beside the input)\n");
}

int RunBuild(const QStringList& args, const QString& directory, Streams io)
{
    const auto usage = [&](const QString& why) {
        WriteText(io.err, QStringLiteral("brevdict build: %1\n\n").arg(why) + BuildUsageText());
        return ExitUsage;
    };
    QCommandLineParser parser;
    const QCommandLineOption fromOption(QStringLiteral("from"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption outputOption(QStringLiteral("o"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption noIndexOption(QStringLiteral("no-index"));
    const QCommandLineOption strictOption(QStringLiteral("strict"));
    const QCommandLineOption noFtsOption(QStringLiteral("no-fts"));
    const QCommandLineOption abbrevOption(QStringLiteral("abbrev"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption helpOption(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    parser.addOptions({ fromOption, outputOption, nameOption, noIndexOption, strictOption, helpOption, noFtsOption });
    parser.addOption(abbrevOption);
    // The first element stands for the program, as in argv.
    if (!parser.parse(QStringList(QStringLiteral("brevdict build")) + args))
        return usage(parser.errorText());
    // Comes before the checks for required options, so --help alone succeeds. An unknown option
    // beside it has already failed the parse.
    if (parser.isSet(helpOption)) {
        WriteText(io.out, BuildUsageText());
        return ExitOk;
    }
    if (!parser.isSet(fromOption))
        return usage(QStringLiteral("--from is required"));
    const std::optional<InputFormat> format = InputFormatNamed(parser.value(fromOption));
    if (!format)
        return usage(QStringLiteral("unknown input format %1").arg(parser.value(fromOption)));
    // Tests the value, not isSet, so that -o with an empty string is refused just like a missing
    // -o.
    if (parser.value(outputOption).isEmpty())
        return usage(QStringLiteral("-o DIR is required"));
    if (parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("no input file"));

    // As if started in the directory; QDir::filePath leaves an absolute path as it is.
    const auto inDirectory
        = [&](const QString& path) { return directory.isEmpty() ? path : QDir(directory).filePath(path); };
    BuildRequest request;
    request.format = *format;
    for (const QString& input : parser.positionalArguments())
        request.inputs.append(inDirectory(input));
    request.output = inDirectory(parser.value(outputOption));
    request.name = parser.value(nameOption);
    // Resolved only when given: in a non-empty directory an empty path would come out as the
    // directory itself, not as "no file named".
    if (parser.isSet(abbrevOption))
        request.abbreviations = inDirectory(parser.value(abbrevOption));
    request.options.writeLetterIndex = !parser.isSet(noIndexOption);
    // The carriage return goes back to the start of the line and the escape erases to its end, so
    // a short note leaves no tail of a longer one. Off a terminal nothing is written, which keeps
    // these codes out of redirected output.
    request.options.progress = [&](const QString& note) {
        if (io.errIsTerminal)
            WriteText(io.err, QStringLiteral("\rbrevdict build: %1\x1b[K").arg(note));
    };
    request.options.strict = parser.isSet(strictOption);
    // With --no-fts the function stays empty; the summary below tests that same emptiness to
    // decide whether to mention the full-text index.
    if (!parser.isSet(noFtsOption))
        request.options.beforeSwitch = [&](const QString& folder) { WriteIndexInto(folder, io); };
    // The ending is added here, so the message has to be the bare reason. Notes, below, are
    // printed without it because they don't stand for a skipped entry.
    request.options.warning = [&](const QString& message) {
        WriteText(io.err,
            (io.errIsTerminal ? QStringLiteral("\r\x1b[K") : QString())
                + QStringLiteral("brevdict build: %1; entry skipped\n").arg(message));
    };
    request.options.note = [&](const QString& note) {
        WriteText(io.err,
            (io.errIsTerminal ? QStringLiteral("\r\x1b[K") : QString())
                + QStringLiteral("brevdict build: %1\n").arg(note));
    };
    // Progress ends without a newline, so this must run before the summary or the error is
    // written, or they would share its line.
    const auto clearProgress = [&] {
        if (io.errIsTerminal)
            WriteText(io.err, QStringLiteral("\r\x1b[K"));
    };
    try {
        const BuildResult built = BuildDictionary(request);
        clearProgress();
        // Each arg call fills the lowest markers left: first %1 and %2, then %3, %4, and last %5
        // to %7. Parts that don't apply become empty strings, so a plain build may read "built
        // out/brev (Birds): 120 entries, article file 4096 bytes, with letter index, 3 skipped".
        WriteText(io.out,
            QStringLiteral("built %1%2: %3 entries, article file %4 bytes%5%6%7\n")
                .arg(QDir(request.output).filePath(QStringLiteral("brev")),
                    built.title.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(built.title))
                .arg(built.summary.entries)
                .arg(built.summary.articleFileBytes)
                .arg(QString(request.options.writeLetterIndex ? QStringLiteral(", with letter index") : QString())
                        + (request.options.beforeSwitch ? QStringLiteral(", with full-text index") : QString()),
                    built.summary.skipped > 0 ? QStringLiteral(", %1 skipped").arg(built.summary.skipped) : QString(),
                    built.summary.notes.isEmpty()
                        ? QString()
                        : QStringLiteral("; ") + built.summary.notes.join(QStringLiteral("; "))));
        return ExitOk;
    } catch (const Exception& e) {
        clearProgress();
        WriteText(io.err, QStringLiteral("brevdict build: %1\n").arg(e.Message()));
        return ExitFailure;
    }
}

} // namespace brev::cli
