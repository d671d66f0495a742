/*
 * Runs a full-text query against a dictionary and prints the matching articles, each with a
 * snippet. RunSearch reads the options, joins the remaining arguments into one query string, opens
 * the dictionary, has FullTextSearch translate the query and find the results, and writes them as
 * tab-separated lines or JSON objects. Usage mistakes are answered before the dictionary is
 * opened; an Exception raised after that becomes ExitFailure. TerminalSnippet shows a snippet's
 * marks in bold, and is used only for plain output to a terminal.
 */
#include "SearchCommand.h"

#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "dictionary/MappingGuard.h"
#include "fulltext/FullTextSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace brev::cli {

namespace {

constexpr qint64 kDefaultLimit = 20;

// Marks must come in ascending order and must not overlap: the text before a mark has the length
// start - at, which must not be negative. With the text "a cat sat" and the mark [2, 3], this
// gives "a ", then "cat" in bold, then " sat" from the slice after the loop.
QString TerminalSnippet(const Snippet& snippet)
{
    QString out;
    qsizetype at = 0;
    for (const auto& [start, length] : snippet.marks) {
        out += QStringView(snippet.text).sliced(at, start - at);
        out += QStringLiteral("\x1b[1m");
        out += QStringView(snippet.text).sliced(start, length);
        out += QStringLiteral("\x1b[0m");
        at = start + length;
    }
    out += QStringView(snippet.text).sliced(at);
    return out;
}

} // namespace

QString SearchUsageText()
{
    return QStringLiteral(
        "usage: brevdict search [--limit N] [--json] QUERY...\n"
        "\n"
        "  The articles whose text holds the query's words, in any of their forms, best first:\n"
        "  HEADWORD<TAB>SNIPPET per line, or with --json one JSON object per line (index,\n"
        "  headword, rank, snippet, and the matched words' places in the snippet as highlights:\n"
        "  [start, length] in UTF-16 code units). Exit 1 when nothing matches.\n"
        "  QUERY    words; \"a phrase\"; -word or -\"a phrase\" to leave out; word* for a prefix\n"
        "  --limit  the most results to print (20 unless given)\n"
        "  The dictionary needs its full-text index (brevdict build makes it; brevdict index adds it).\n");
}

int RunSearch(const QStringList& args, const QString& directory, Streams io)
{
    const auto usage = [&](const QString& why) {
        WriteText(io.err, QStringLiteral("brevdict search: %1\n\n").arg(why) + SearchUsageText());
        return ExitUsage;
    };
    // Options only before the query: after it, "-word" is a word to leave out.
    bool json = false;
    qint64 limit = kDefaultLimit;
    qsizetype i = 0;
    for (; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--help" || a == u"-h") {
            WriteText(io.out, SearchUsageText());
            return ExitOk;
        }
        if (a == u"--json") {
            json = true;
            continue;
        }
        if (a == u"--limit" || a.startsWith(QStringLiteral("--limit="))) {
            QString value;
            if (a == u"--limit") {
                if (++i >= args.size())
                    return usage(QStringLiteral("--limit needs a number"));
                value = args[i];
            } else {
                // Skips the eight characters of "--limit=": "--limit=5" leaves "5", and a bare
                // "--limit=" leaves an empty text, which the number check below refuses.
                value = a.sliced(8);
            }
            bool ok = false;
            limit = value.toLongLong(&ok, 10);
            if (!ok || limit < 1)
                return usage(QStringLiteral("not a number of results: %1").arg(value));
            continue;
        }
        if (a == u"--") {
            ++i;
        }
        break;
    }
    // i is now the first argument after the options, or args.size() when there is none, which
    // gives an empty query. Joining with blanks loses the borders between arguments, so a phrase
    // needs its quote marks inside the arguments themselves.
    const QString text = args.mid(i).join(u' ');
    if (text.trimmed().isEmpty())
        return usage(QStringLiteral("no query"));

    try {
        const std::unique_ptr<Dictionary> opened = Dictionary::Open(directory, true);
        Dictionary& d = *opened;
        FullTextSearch search(d);
        const FullTextQuery query = search.Translate(text);
        const std::vector<FullTextResult> results = search.Find(query, 0, limit);
        if (results.empty())
            return ExitNoMatch;
        // Gathered in full before anything is written, so an Exception raised at a later result
        // leaves no partial list on io.out.
        QString out;
        for (const FullTextResult& r : results) {
            const QString headword = d.Headword(r.entry).toString();
            if (json) {
                QJsonArray highlights;
                for (const auto& [start, length] : r.snippet.marks)
                    highlights.append(QJsonArray { qint64(start), qint64(length) });
                const QJsonObject line { { QStringLiteral("index"), r.entry }, { QStringLiteral("headword"), headword },
                    { QStringLiteral("rank"), r.rank }, { QStringLiteral("snippet"), r.snippet.text },
                    { QStringLiteral("highlights"), highlights } };
                out += QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) + u'\n';
            } else {
                out += headword + u'\t' + (io.outIsTerminal ? TerminalSnippet(r.snippet) : r.snippet.text) + u'\n';
            }
        }
        WriteText(io.out, out);
        return ExitOk;
    } catch (const Exception& e) {
        WriteText(io.err, QStringLiteral("brevdict search: %1\n").arg(e.Message()));
        return ExitFailure;
    }
}

} // namespace brev::cli
