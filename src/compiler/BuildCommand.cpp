/*
 * Turns the arguments of the build command into one dictionary written to disk. RunBuild checks
 * the arguments, then passes a single DictionaryBuilder to the chosen format's importer for each
 * input in turn; only after the last input does it call Write on the builder and print the
 * summary. Progress notes, warnings and errors share the err stream, so warnings and the final
 * error first clear any progress line standing there. A failure raised as an Exception becomes
 * kFailed.
 */
#include "BuildCommand.h"

#include "BuildError.h"
#include "DictdImporter.h"
#include "DictionaryBuilder.h"
#include "DslImporter.h"
#include "InputKind.h"
#include "StarDictImporter.h"
#include "TsvImporter.h"

#include <QDir>

#include <iostream>
#include <unistd.h>

namespace brev {

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 2;
constexpr int kUsage = 64;

// Flushes each time because a progress note has no line end and could otherwise sit in the
// stream's buffer.
void Write(std::ostream& s, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    s.write(utf8.constData(), utf8.size());
    s.flush();
}

} // namespace

QString BuildUsageText()
{
    return QStringLiteral(
        "usage: brevdict build --from tsv|dsl|stardict|dictd INPUT... -o DIR [--no-index] [--name TEXT] [--strict]\n"
        "\n"
        "  Writes DIR/brev/brev.ogl, DIR/brev/brev.uvs and, unless --no-index, DIR/brev/brev.dvc.\n"
        "  tsv       HEADWORD<TAB>ARTICLE-HTML lines, UTF-8\n"
        "  dsl       DSL source (.dsl or .dsl.dz)\n"
        "  stardict  the .ifo file, with its .idx, .dict or .dict.dz and .syn beside it\n"
        "  dictd     the .index file, with its .dict or .dict.dz beside it\n"
        "  --name    the dictionary's title in the summary, in place of the one the input gives\n"
        "  --strict  stop at the first refused entry instead of skipping it with a warning\n");
}

int RunBuild(const QStringList& args, std::ostream& out, std::ostream& err)
{
    QString from;
    QString output;
    QString name;
    bool index = true;
    bool strict = false;
    QStringList inputs;
    const auto usage = [&](const QString& why) {
        Write(err, QStringLiteral("brevdict build: %1\n\n").arg(why) + BuildUsageText());
        return kUsage;
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // A lone "-" is taken as an input name, not as an option. Options and inputs may be mixed
        // until "--" ends the options.
        if (optionsEnded || !a.startsWith(u'-') || a == u"-") {
            inputs.append(a);
        } else if (a == u"--") {
            optionsEnded = true;
        } else if (a == u"--help" || a == u"-h") {
            Write(out, BuildUsageText());
            return kOk;
        } else if (a == u"--no-index") {
            index = false;
        } else if (a == u"--strict") {
            strict = true;
        } else if (a == u"--from" || a == u"-o" || a == u"--name") {
            // The next argument is the value whatever it looks like: "--name --strict" sets the
            // name to "--strict" and does not turn strict on. A repeated option keeps its last
            // value.
            if (i + 1 >= args.size())
                return usage(QStringLiteral("%1 needs a value").arg(a));
            (a == u"--from" ? from : a == u"-o" ? output : name) = args[++i];
        } else {
            return usage(QStringLiteral("unknown option %1").arg(a));
        }
    }
    static const QStringList kFormats
        = { QStringLiteral("tsv"), QStringLiteral("dsl"), QStringLiteral("stardict"), QStringLiteral("dictd") };
    // Checked after the loop, so that --help works without the required options.
    if (from.isEmpty())
        return usage(QStringLiteral("--from is required"));
    if (!kFormats.contains(from))
        return usage(QStringLiteral("unknown input format %1").arg(from));
    if (output.isEmpty())
        return usage(QStringLiteral("-o DIR is required"));
    if (inputs.isEmpty())
        return usage(QStringLiteral("no input file"));

    // isatty asks about the process's own standard error, so its answer counts only when err is
    // that very stream; another stream from a caller gets no control codes.
    const bool showProgress = &err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    // Returns to the start of the line, writes the note, and erases what remains of a longer one
    // before it.
    const auto progress = [&](const QString& note) {
        if (showProgress)
            Write(err, QStringLiteral("\rbrevdict build: %1\x1b[K").arg(note));
    };
    BuildOptions options;
    options.writeLetterIndex = index;
    options.progress = progress;
    options.strict = strict;
    options.warning = [&](const QString& message) {
        if (showProgress)
            Write(err, QStringLiteral("\r\x1b[K"));
        Write(err, QStringLiteral("brevdict build: %1; entry skipped\n").arg(message));
    };
    try {
        DictionaryBuilder builder;
        builder.SetOptions(options);
        builder.SetAddProgress(progress);
        QString title;
        // A dictd dictionary may be named by its base, .index, .dict or .dict.dz, and by two of
        // them at once: each is read once.
        if (from == u"dictd") {
            QStringList bases;
            for (const QString& input : inputs)
                if (!bases.contains(DictdBase(input)))
                    bases.append(DictdBase(input));
            inputs = bases;
        }
        // The imports only fill the builder, so an Exception from any input leaves the loop before
        // Write is reached.
        for (const QString& input : inputs) {
            CheckInputKind(from, input);
            progress(QStringLiteral("reading %1").arg(input));
            QString found;
            if (from == u"tsv")
                ImportTsv(input, builder);
            else if (from == u"dsl")
                found = ImportDsl(input, builder);
            else if (from == u"stardict")
                found = ImportStarDict(input, builder);
            else
                ImportDictd(input, builder);
            // The first title that is not empty wins: with an untitled DSL file followed by one
            // titled "B", the title is "B". For tsv and dictd, found stays empty, so only --name
            // can give a title.
            if (title.isEmpty())
                title = found;
        }
        if (!name.isEmpty())
            title = name;
        const BuildSummary summary = builder.Write(output, options);
        if (showProgress)
            Write(err, QStringLiteral("\r\x1b[K"));
        // The optional parts bring their own separators and are empty when there is nothing to
        // tell. With output "out", no title, 3 entries, 120 bytes and the index on, the line reads
        // "built out/brev: 3 entries, article file 120 bytes, with letter index".
        Write(out,
            QStringLiteral("built %1%2: %3 entries, article file %4 bytes%5%6%7\n")
                .arg(QDir(output).filePath(QStringLiteral("brev")),
                    title.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(title))
                .arg(summary.entries)
                .arg(summary.articleFileBytes)
                .arg(index ? QStringLiteral(", with letter index") : QString(),
                    summary.skipped > 0 ? QStringLiteral(", %1 skipped").arg(summary.skipped) : QString(),
                    summary.notes.isEmpty() ? QString()
                                            : QStringLiteral("; ") + summary.notes.join(QStringLiteral("; "))));
        return kOk;
    } catch (const Exception& e) {
        if (showProgress)
            Write(err, QStringLiteral("\r\x1b[K"));
        Write(err, QStringLiteral("brevdict build: %1\n").arg(e.Message()));
        return kFailed;
    }
}

} // namespace brev
