#include "Brevdict.h"

#include "PlainText.h"
#include "compiler/BuildCommand.h"
#include "dictionary/ArticlePage.h"
#include "dictionary/Check.h"
#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>

namespace brev::cli {

namespace {

void Write(std::ostream& s, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    s.write(utf8.constData(), utf8.size());
}

// Opens the dictionary the way the viewer's start-up does: letter index, word list, articles.
void Open(Dictionary& d, bool articles)
{
    d.AllocGranularity = SystemPageSize();
    d.ReadLetterIndex();
    d.LoadWordList();
    if (articles)
        d.OpenArticleFile();
}

QString EntryLine(const Dictionary& d, qint32 i)
{
    return QString::number(i) + u'\t' + d.Headword(i).toString() + u'\n';
}

int List(Streams io)
{
    Dictionary d;
    Open(d, false);
    QString chunk;
    for (qint32 i = 0; i < d.Count(); ++i) {
        chunk += EntryLine(d, i);
        if (chunk.size() > 1 << 16) {
            Write(io.out, chunk);
            chunk.clear();
        }
    }
    Write(io.out, chunk);
    return ExitOk;
}

int Find(const QString& text, Streams io)
{
    Dictionary d;
    Open(d, false);
    const std::optional<qint32> found = d.FindHeadword(text);
    if (!found)
        return ExitNoMatch;
    Write(io.out, EntryLine(d, *found));
    return ExitOk;
}

int Article(qint32 index, bool page, Streams io)
{
    Dictionary d;
    Open(d, true);
    const QString article = d.ReadArticle(index);
    Write(io.out, page ? ComposeArticlePage(article, d.Headword(index)) : article);
    return ExitOk;
}

int Lookup(const QString& text, Streams io)
{
    Dictionary d;
    Open(d, true);
    const std::optional<qint32> found = d.FindHeadword(text);
    if (!found)
        return ExitNoMatch;
    const QString article = d.ReadArticle(*found);
    // The headword is the article's first code units, as the viewer bolds them; mark it with
    // private-use characters that survive the conversion, then turn them into bold or nothing.
    const qsizetype n = qMin(d.Headword(*found).size(), article.size());
    const QChar boldOn(0xE000), boldOff(0xE001);
    QString marked = article;
    marked.insert(n, boldOff);
    marked.prepend(boldOn);
    QString plain = HtmlToPlainText(marked);
    plain.replace(boldOn, io.outIsTerminal ? QStringLiteral("\x1b[1m") : QString());
    plain.replace(boldOff, io.outIsTerminal ? QStringLiteral("\x1b[0m") : QString());
    Write(io.out, plain);
    return ExitOk;
}

int Check(Streams io)
{
    Dictionary d;
    Open(d, true);
    QFile file(d.ArticlePath());
    if (!file.open(QIODevice::ReadOnly))
        throw EMMFError(QStringLiteral("Ошибка открытия файла"));
    const uchar* bytes = file.map(0, file.size());
    const QByteArrayView view
        = bytes ? QByteArrayView(reinterpret_cast<const char*>(bytes), file.size()) : QByteArrayView();
    const qint64 problems = CheckDictionary(d, view, [&](const Problem& p) {
        Write(io.out,
            (p.entry >= 0 ? QStringLiteral("entry %1: ").arg(p.entry) : QStringLiteral("letter index: ")) + p.message
                + u'\n');
    });
    if (problems > 0) {
        Write(io.err, QStringLiteral("%1 problem(s) found\n").arg(problems));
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
        "  find TEXT       the first entry whose headword begins with TEXT (exit 1: none)\n"
        "  article INDEX   the article text of an entry, UTF-8, exactly\n"
        "  page INDEX      the composed page of an entry, UTF-8, exactly\n"
        "  lookup TEXT     find, then print the article as readable text\n"
        "  check           validate the dictionary files (exit 1 on any problem)\n"
        "  build --from tsv|dsl|stardict|dictd INPUT... -o DIR [--no-index] [--name TEXT] [--strict]\n"
        "                  build a dictionary (exit 2 on bad input; build --help for more)\n"
        "\n"
        "  -C DIR          run as if started in DIR; the dictionary is DIR/brev/brev.*\n"
        "  --help          this text\n"
        "\n"
        "Exit codes: 0 done, 1 nothing found or problems found, 2 the dictionary failed, 64 bad usage.\n");
}

int Run(const QStringList& args, Streams io)
{
    qsizetype at = 0;
    QString directory;
    // Options come before the command word; everything after it is taken as it stands.
    while (at < args.size() && args[at].startsWith(u'-')) {
        if (args[at] == u"--help" || args[at] == u"-h") {
            Write(io.out, UsageText());
            return ExitOk;
        }
        if (args[at] == u"-C" && at + 1 < args.size()) {
            directory = args[at + 1];
            at += 2;
            continue;
        }
        Write(io.err, QStringLiteral("brevdict: unknown option %1\n\n").arg(args[at]) + UsageText());
        return ExitUsage;
    }
    if (at >= args.size()) {
        Write(io.err, UsageText());
        return ExitUsage;
    }
    const QString command = args[at++];
    const QStringList rest = args.mid(at);
    if (command == u"build") {
        if (!directory.isEmpty() && !QDir::setCurrent(directory)) {
            Write(io.err, QStringLiteral("brevdict: cannot change to directory %1\n").arg(directory));
            return ExitFailure;
        }
        return RunBuild(rest, io.out, io.err);
    }

    // Each command with the number of arguments it takes.
    struct Command {
        const char16_t* name;
        int arguments;
    };
    static constexpr Command kCommands[]
        = { { u"list", 0 }, { u"check", 0 }, { u"find", 1 }, { u"lookup", 1 }, { u"article", 1 }, { u"page", 1 } };
    const auto known = std::find_if(
        std::begin(kCommands), std::end(kCommands), [&](const Command& c) { return command == QStringView(c.name); });
    const auto usage = [&](const QString& why) {
        Write(io.err, QStringLiteral("brevdict: %1\n\n").arg(why) + UsageText());
        return ExitUsage;
    };
    if (known == std::end(kCommands))
        return usage(QStringLiteral("unknown command %1").arg(command));
    if (rest.size() != known->arguments)
        return usage(QStringLiteral("%1 takes %2 argument(s)").arg(command).arg(known->arguments));
    qint32 index = 0;
    if (command == u"article" || command == u"page") {
        bool ok = false;
        index = rest[0].toInt(&ok, 10);
        if (!ok)
            return usage(QStringLiteral("not an entry number: %1").arg(rest[0]));
    }

    try {
        if (!directory.isEmpty() && !QDir::setCurrent(directory)) {
            Write(io.err, QStringLiteral("brevdict: cannot change to directory %1\n").arg(directory));
            return ExitFailure;
        }
        if (command == u"list")
            return List(io);
        if (command == u"check")
            return Check(io);
        if (command == u"find")
            return Find(rest[0], io);
        if (command == u"lookup")
            return Lookup(rest[0], io);
        return Article(index, command == u"page", io);
    } catch (const Exception& e) {
        Write(io.err, e.Message() + u'\n');
        return ExitFailure;
    }
}

} // namespace brev::cli
