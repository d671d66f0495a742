/*
 * Answers the lookup and find commands, as plain text or as one JSON object a line. Lookup goes
 * through LookupService, which may settle on another form of the text, and prints the whole
 * article; find asks Dictionary::FindHeadword and prints just the entry number and headword.
 * Without a text, lookup reads its input: ForEachLine cuts it into lines, LookupLines vets them,
 * and a single Answerer replies, so a refused line doesn't stop those after it. The exit code
 * tells whether everything asked was found.
 */
#include "LookupCommand.h"

#include "PlainText.h"
#include "dictionary/ArticlePage.h"
#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "lookup/Lookup.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <functional>
#include <optional>

namespace brev::cli {

namespace {

// These names are output, the "step" of a JSON answer, so renaming one changes what readers of
// that output see.
QString StepName(FormStep step)
{
    switch (step) {
    case FormStep::AsGiven:
        return QStringLiteral("as-given");
    case FormStep::WithoutStressMarks:
        return QStringLiteral("without-stress-marks");
    case FormStep::DictionaryForm:
        return QStringLiteral("dictionary-form");
    case FormStep::RussianLayout:
        return QStringLiteral("russian-layout");
    case FormStep::RussianLayoutWithoutStressMarks:
        return QStringLiteral("russian-layout-without-stress-marks");
    case FormStep::RussianLayoutDictionaryForm:
        return QStringLiteral("russian-layout-dictionary-form");
    }
    // Reached only by a value outside the cases. Leaving out a default lets a compiler that checks
    // enum switches point at a step added later.
    return QString();
}

// Compact JSON escapes line breaks inside strings, so the newline added here is the only one and
// each object takes exactly one line.
void WriteJson(std::ostream& out, const QJsonObject& object)
{
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    line += '\n';
    out.write(line.constData(), line.size());
    out.flush();
}

// The article as readable text, the headword in bold on a terminal.
QString ArticleText(Dictionary& d, qint32 index, bool terminal)
{
    const QString article = d.ReadArticle(index);
    // The headword bolded as the viewer bolds it, with private-use characters that survive the
    // conversion, then turned into bold or nothing.
    const QChar boldOn(0xE000), boldOff(0xE001);
    // The marks go in while the article is still HTML and the escape codes only after the
    // conversion. The two characters are viewed, not copied, by the QStringViews, so they have to
    // be named locals that live through the call.
    QString plain
        = HtmlToPlainText(BoldHeadword(article, d.Headword(index), QStringView(&boldOn, 1), QStringView(&boldOff, 1)));
    plain.replace(boldOn, terminal ? QStringLiteral("\x1b[1m") : QString());
    plain.replace(boldOff, terminal ? QStringLiteral("\x1b[0m") : QString());
    return plain;
}

// Keeps what is shared between answers: the dictionary, the streams, the output form and one
// LookupService. The dictionary is held by reference and must outlive this object.
class Answerer {
public:
    Answerer(Dictionary& d, Streams io, bool json)
        : d_(d)
        , io_(io)
        , json_(json)
    {
    }

    // Looks the text up and prints the answer; true when it found an entry.
    bool Answer(const QString& text)
    {
        // As the viewer's double-click: a word form, stress marks or the Latin layout are forgiven
        // when the text as it stands finds nothing, and stderr says which form found the entry.
        const LookupResult found = lookup_.Look(d_, text, LookupSource::CommandLine);
        // In JSON a miss is also an answer on out, with suggestions in place of the entry. "form"
        // and "step" carry what the text output says on stderr, and the article is made without
        // terminal codes whatever out is.
        if (json_) {
            QJsonObject answer { { QStringLiteral("asked"), found.asked }, { QStringLiteral("found"), found.Found() } };
            if (found.Found()) {
                answer.insert(QStringLiteral("entry"), found.entry);
                answer.insert(QStringLiteral("headword"), d_.Headword(found.entry).toString());
                answer.insert(QStringLiteral("form"), found.form);
                answer.insert(QStringLiteral("step"), StepName(found.step));
                answer.insert(QStringLiteral("article"), ArticleText(d_, found.entry, false));
            } else {
                answer.insert(QStringLiteral("suggestions"), QJsonArray::fromStringList(found.suggestions));
            }
            WriteJson(io_.out, answer);
            return found.Found();
        }
        // In text output a miss goes to stderr alone, so out holds nothing but articles.
        if (!found.Found()) {
            QString message = QStringLiteral("lookup: «%1» not found").arg(found.asked);
            if (!found.suggestions.isEmpty())
                message += QStringLiteral("; did you mean: ") + found.suggestions.join(QStringLiteral(", "));
            WriteText(io_.err, message + u'\n');
            return false;
        }
        if (found.form != found.asked)
            WriteText(io_.err, QStringLiteral("lookup: «%1» → «%2»\n").arg(found.asked, found.form));
        WriteText(io_.out, ArticleText(d_, found.entry, io_.outIsTerminal));
        return true;
    }

    // A line that is not looked up: said on stderr, and in JSON as an answer of its own, so that
    // the answers stay one a line.
    void Refuse(qint64 line, const QString& why)
    {
        // Said on stderr in both output forms. The JSON object names the line by number, since a
        // refused line may be cut short or not decodable and has no text to echo as "asked".
        WriteText(io_.err, QStringLiteral("lookup: line %1: %2\n").arg(line).arg(why));
        if (json_) {
            WriteJson(io_.out,
                QJsonObject { { QStringLiteral("line"), line }, { QStringLiteral("found"), false },
                    { QStringLiteral("error"), why } });
        }
    }

private:
    Dictionary& d_;
    // A copy of the struct, but its out and err are references, so the streams themselves must
    // outlive this object.
    Streams io_;
    bool json_;
    LookupService lookup_;
};

// Calls `line` with each line of the input and its number, without its end of line; a line
// longer than the limit is cut to the limit and flagged, and the rest of it skipped unread into
// memory. False when the input could not be read.
bool ForEachLine(QIODevice& input, const std::function<void(qint64, const QByteArray&, bool)>& line)
{
    QByteArray buffer(kInputReadSize, Qt::Uninitialized);
    // Carries a line across reads until its newline turns up. It never grows past
    // kLongestLookupLine, however long the line is.
    QByteArray current;
    bool tooLong = false;
    qint64 number = 0;
    for (;;) {
        const qint64 n = input.read(buffer.data(), kInputReadSize);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        qsizetype start = 0;
        while (start < n) {
            const qsizetype end = QByteArrayView(buffer.constData(), n).indexOf('\n', start);
            const qsizetype stop = end < 0 ? n : end;
            // If 10 bytes of room are left and the piece has 25, 10 are kept and the line is
            // flagged; from then on room is 0 and further pieces add nothing. A line of exactly
            // the limit is not flagged.
            const qsizetype room = kLongestLookupLine - current.size();
            if (stop - start > room) {
                tooLong = true;
                current.append(buffer.constData() + start, room);
            } else if (!tooLong) {
                current.append(buffer.constData() + start, stop - start);
            }
            // No newline in the rest of this read: the line stays open in current and goes on with
            // the next one.
            if (end < 0)
                break;
            // Numbers start at 1. The callback gets current by reference and it is cleared right
            // after, so a callback that needs the bytes later must copy them.
            line(++number, current, tooLong);
            current.clear();
            tooLong = false;
            start = end + 1;
        }
    }
    // A last line without a newline still counts: "a\nb" and "a\nb\n" both give two lines, as
    // after a final newline current is empty.
    if (!current.isEmpty() || tooLong)
        line(++number, current, tooLong);
    return true;
}

int LookupLines(Dictionary& d, QIODevice& input, Streams io, bool json)
{
    Answerer answerer(d, io, json);
    bool allFound = true;
    const bool read = ForEachLine(input, [&](qint64 number, const QByteArray& bytes, bool tooLong) {
        if (tooLong) {
            allFound = false;
            answerer.Refuse(number, QStringLiteral("longer than %1 bytes, not looked up").arg(kLongestLookupLine));
            return;
        }
        // Drops the end of a CRLF line by narrowing the view. The length was checked before this,
        // so the carriage return counts towards the limit.
        QByteArrayView text(bytes);
        if (text.endsWith('\r'))
            text.chop(1);
        // NUL is valid UTF-8, so the decoder below would let it through.
        if (text.contains('\0')) {
            allFound = false;
            answerer.Refuse(number, QStringLiteral("holds a NUL byte, not looked up"));
            return;
        }
        // Stateless makes a sequence cut off by the end of the line an error instead of waiting
        // for more bytes, and a fresh decoder keeps one line's error from marking the next.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode returns a lazy result; storing it in a QString is what runs the conversion. With
        // auto here, hasError would be asked before anything was decoded.
        const QString word = decoder.decode(text);
        if (decoder.hasError()) {
            allFound = false;
            answerer.Refuse(number, QStringLiteral("not UTF-8, not looked up"));
            return;
        }
        // A blank line asks for nothing.
        if (word.trimmed().isEmpty())
            return;
        // Answer must stand on the left: the other way round, && would skip every lookup after the
        // first miss.
        allFound = answerer.Answer(word) && allFound;
    });
    // A read error outranks misses in the exit code; answers already printed stay.
    if (!read) {
        WriteText(io.err, QStringLiteral("lookup: the input could not be read: %1\n").arg(input.errorString()));
        return ExitFailure;
    }
    return allFound ? ExitOk : ExitNoMatch;
}

// Takes --json out of the arguments; the rest stay in order.
bool TakeJson(QStringList& args)
{
    // Removes every occurrence, so the option may stand before or after the text.
    return args.removeAll(QStringLiteral("--json")) > 0;
}

} // namespace

int RunLookup(const QStringList& arguments, const QString& directory, Streams io)
{
    QIODevice* input = io.in;
    QStringList args = arguments;
    const bool json = TakeJson(args);
    if (args.size() > 1) {
        WriteText(io.err, QStringLiteral("brevdict: lookup takes at most one text\n\n") + UsageText());
        return ExitUsage;
    }
    // Declared outside the try block because input may point to it for as long as lines are read.
    // It is opened only when there is no text and the caller gave no device.
    QFile standardInput;
    if (args.isEmpty() && !input) {
        if (!standardInput.open(stdin, QIODevice::ReadOnly)) {
            WriteText(io.err, QStringLiteral("lookup: standard input cannot be read\n"));
            return ExitFailure;
        }
        input = &standardInput;
    }
    // The whole reading of lines runs inside this block too, so an Exception at any line ends the
    // run with ExitFailure.
    try {
        const std::unique_ptr<Dictionary> opened = Dictionary::Open(directory, true);
        if (args.isEmpty())
            return LookupLines(*opened, *input, io, json);
        Answerer answerer(*opened, io, json);
        return answerer.Answer(args[0]) ? ExitOk : ExitNoMatch;
    } catch (const Exception& e) {
        WriteText(io.err, e.Message() + u'\n');
        return ExitFailure;
    }
}

int RunFind(const QStringList& arguments, const QString& directory, Streams io)
{
    QStringList args = arguments;
    const bool json = TakeJson(args);
    if (args.size() != 1) {
        WriteText(io.err, QStringLiteral("brevdict: find takes 1 argument(s)\n\n") + UsageText());
        return ExitUsage;
    }
    try {
        const std::unique_ptr<Dictionary> opened = Dictionary::Open(directory, false);
        const Dictionary& d = *opened;
        const std::optional<qint32> found = d.FindHeadword(args[0]);
        // JSON gives an object for a miss as well; in text output a miss prints nothing and shows
        // only in the exit code. The tests ask whether the optional holds a value, so entry 0
        // would count as found.
        if (json) {
            QJsonObject answer { { QStringLiteral("asked"), args[0] }, { QStringLiteral("found"), bool(found) } };
            if (found) {
                answer.insert(QStringLiteral("entry"), *found);
                answer.insert(QStringLiteral("headword"), d.Headword(*found).toString());
            }
            WriteJson(io.out, answer);
        } else if (found) {
            WriteText(io.out, QString::number(*found) + u'\t' + d.Headword(*found).toString() + u'\n');
        }
        return found ? ExitOk : ExitNoMatch;
    } catch (const Exception& e) {
        WriteText(io.err, e.Message() + u'\n');
        return ExitFailure;
    }
}

} // namespace brev::cli
