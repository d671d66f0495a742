// brevdict lookup and find for scripts: many words from standard input through one process, one
// JSON object a line, the suggestions of a miss, and input that is not a list of words.
#include "cli/LookupCommand.h"
#include "cli/Brevdict.h"
#include "cli/CliResult.h"
#include "support/TempDictionary.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <sstream>

namespace brev {
namespace {

using Result = test::CliResult;

// The two texts as the command prints them: the stored article plus the newline that output adds.
// Joining them, as in kHome + kCow, therefore gives exactly two lines in the order asked.
const QString kHome = QStringLiteral("дом — здание.\n");
const QString kCow = QStringLiteral("корова — животное.\n");

// Runs command lines against a small dictionary made afresh for each test. Lines feeds Run with
// bytes as standard input, Run captures the exit code and both outputs, and Objects parses the
// JSON output of a run.
class LookupCommand : public ::testing::Test {
protected:
    Result Run(QStringList args, QIODevice* in = nullptr)
    {
        // The second prepend lands in front of the first, so the command sees -C, the folder, then
        // the test's own arguments.
        args.prepend(dict_.Root());
        args.prepend(QStringLiteral("-C"));
        std::ostringstream out, err;
        cli::Streams io { out, err };
        // The device is only borrowed for the call; a test that names its word as an argument
        // leaves it null.
        io.in = in;
        const int code = cli::Run(args, io);
        return { code, QString::fromStdString(out.str()), QString::fromStdString(err.str()) };
    }
    Result Lines(const QByteArray& input, QStringList args = { QStringLiteral("lookup") })
    {
        QBuffer buffer;
        buffer.setData(input);
        // The buffer has to be open before the command reads it. It lives on this stack frame,
        // which is enough because Run returns only when the command is done.
        buffer.open(QIODevice::ReadOnly);
        return Run(args, &buffer);
    }
    static QList<QJsonObject> Objects(const QString& out)
    {
        QList<QJsonObject> objects;
        // Output ends with a newline, so splitting leaves an empty last piece, which is dropped
        // here.
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
            // A line that does not parse is reported above and still adds an empty object, so the
            // later objects keep their positions.
            objects.append(doc.object());
        }
        return objects;
    }

    // Entry numbers count from 0 in this order: ДОМ is 0, КАРТА 1 and КОРОВА 2. The JSON tests
    // expect these numbers.
    test::TempDictionary dict_ { { { QStringLiteral("ДОМ"), QStringLiteral("дом — здание.") },
                                     { QStringLiteral("КАРТА"), QStringLiteral("карта — чертёж.") },
                                     { QStringLiteral("КОРОВА"), QStringLiteral("корова — животное.") } },
        true };
};

TEST_F(LookupCommand, AMissNamesTheNearestHeadwordsAndExitsOne)
{
    // КОРОВА is one letter away from карова and КАРТА two edits, so they are offered in that
    // order. For rfhjdf the message quotes the word as typed, though the suggestions come from its
    // Cyrillic reading. With nothing near, as for щавель, the message ends after "not found".
    const struct {
        const char16_t* text;
        int code;
        const char16_t* err;
    } cases[] = {
        { u"карова", 1, u"lookup: «карова» not found; did you mean: КОРОВА, КАРТА\n" },
        { u"rfhjdf", 1, u"lookup: «rfhjdf» not found; did you mean: КОРОВА, КАРТА\n" }, // карова, Latin keys
        { u"щавель", 1, u"lookup: «щавель» not found\n" },
        { u"корова", 0, u"" },
    };
    for (const auto& c : cases) {
        const Result r = Run({ QStringLiteral("lookup"), QString::fromUtf16(c.text) });
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.err, QString::fromUtf16(c.err));
        // A miss must leave standard output empty: what a script reads there is articles alone.
        EXPECT_EQ(r.out, c.code == 0 ? kCow : QString());
    }
}

TEST_F(LookupCommand, StandardInputIsAnsweredLineByLineFromOneProcess)
{
    // One bad line sets the exit code to 1 but does not stop the lines after it. Blank lines give
    // neither an answer nor a message. The limit counts bytes without the newline: 4096 are looked
    // up, 4097 are refused, even when input ends there. The NUL case passes its length, sizeof
    // less the terminator, because a QByteArray made from a plain C string would stop at the first
    // NUL.
    const struct {
        const char* name;
        QByteArray input;
        int code;
        QString out;
        QString err;
    } cases[] = {
        { "hits", "дом\nкорова\n", 0, kHome + kCow, {} },
        { "no final newline, CRLF, blank lines", "\r\n  \nдом\r\n\nкорова", 0, kHome + kCow, {} },
        { "a form and a miss", "домами\nкарова\nдом\n", 1, kHome + kHome,
            QStringLiteral("lookup: «домами» → «дом»\nlookup: «карова» not found; did you mean: КОРОВА, КАРТА\n") },
        { "empty input", "", 0, {}, {} },
        { "not UTF-8", "дом\n\xff\xfe\nкорова\n", 1, kHome + kCow,
            QStringLiteral("lookup: line 2: not UTF-8, not looked up\n") },
        { "a NUL byte", QByteArray("до\0м\nдом\n", sizeof("до\0м\nдом\n") - 1), 1, kHome,
            QStringLiteral("lookup: line 1: holds a NUL byte, not looked up\n") },
        { "a line of a mebibyte", QByteArray(1 << 20, 'a') + "\nдом\n" + QByteArray(4097, 'b'), 1, kHome,
            QStringLiteral("lookup: line 1: longer than 4096 bytes, not looked up\n"
                           "lookup: line 3: longer than 4096 bytes, not looked up\n") },
        { "the longest line taken", QByteArray(4096, 'z') + "\nдом\n", 1, kHome,
            QStringLiteral("lookup: «%1» not found\n").arg(QString(4096, u'z')) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Lines(c.input);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(LookupCommand, JsonGivesOneObjectAWordWithTheFormStepArticleOrSuggestions)
{
    // Four lines: a headword, an inflected form with a combining stress mark (U+0301) after its
    // first о, a miss typed in the Latin layout, and a lone 0xFF, a byte that UTF-8 never
    // contains.
    const Result r = Lines("дом\nдо\u0301мами\nrfhjdf\n\xff\n", { QStringLiteral("lookup"), QStringLiteral("--json") });
    EXPECT_EQ(r.code, 1);
    const QList<QJsonObject> objects = Objects(r.out);
    // This stops the test on a wrong count, since the checks below index up to objects[3].
    ASSERT_EQ(objects.size(), 4) << r.out.toStdString();

    EXPECT_EQ(objects[0][u"asked"].toString(), QStringLiteral("дом"));
    EXPECT_TRUE(objects[0][u"found"].toBool());
    EXPECT_EQ(objects[0][u"headword"].toString(), QStringLiteral("ДОМ"));
    EXPECT_EQ(objects[0][u"entry"].toInt(), 0);
    EXPECT_EQ(objects[0][u"step"].toString(), QStringLiteral("as-given"));
    EXPECT_EQ(objects[0][u"article"].toString(), kHome);

    EXPECT_EQ(objects[1][u"form"].toString(), QStringLiteral("дом"));
    EXPECT_EQ(objects[1][u"headword"].toString(), QStringLiteral("ДОМ"));
    EXPECT_EQ(objects[1][u"step"].toString(), QStringLiteral("dictionary-form"));

    // The default of true makes a missing "found" key fail the check; with the usual default of
    // false it would pass as a miss.
    EXPECT_FALSE(objects[2][u"found"].toBool(true));
    EXPECT_EQ(objects[2][u"asked"].toString(), QStringLiteral("rfhjdf"));
    EXPECT_EQ(objects[2][u"suggestions"].toArray(), QJsonArray({ QStringLiteral("КОРОВА"), QStringLiteral("КАРТА") }));
    EXPECT_FALSE(objects[2].contains(u"article"));

    // A refused line keeps its place, so that the answers stay one a line of input.
    EXPECT_EQ(objects[3][u"line"].toInt(), 4);
    EXPECT_FALSE(objects[3][u"found"].toBool(true));
    EXPECT_EQ(objects[3][u"error"].toString(), QStringLiteral("not UTF-8, not looked up"));
    // In JSON, stderr carries only what was refused.
    EXPECT_EQ(r.err, QStringLiteral("lookup: line 4: not UTF-8, not looked up\n"));
}

TEST_F(LookupCommand, FindTakesJsonToo)
{
    // find takes the beginning of a headword: ко leads to КОРОВА, entry 2, while кот begins none
    // and exits 1. --json may stand before or after the word. QJsonObject keeps its keys sorted,
    // so whole lines can be compared as text. Exit 64 is for a missing word and for a second word
    // given to lookup.
    const struct {
        QStringList args;
        int code;
        QString out;
    } cases[] = {
        { { QStringLiteral("find"), QStringLiteral("--json"), QStringLiteral("ко") }, 0,
            QStringLiteral("{\"asked\":\"ко\",\"entry\":2,\"found\":true,\"headword\":\"КОРОВА\"}\n") },
        { { QStringLiteral("find"), QStringLiteral("кот"), QStringLiteral("--json") }, 1,
            QStringLiteral("{\"asked\":\"кот\",\"found\":false}\n") },
        { { QStringLiteral("find"), QStringLiteral("ко") }, 0, QStringLiteral("2\tКОРОВА\n") },
        { { QStringLiteral("find"), QStringLiteral("--json") }, 64, {} },
        { { QStringLiteral("lookup"), QStringLiteral("дом"), QStringLiteral("кот") }, 64, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
    }
}

// A stream that never ends a line: a reader that kept lines whole would hold all of it.
class Endless : public QIODevice {
public:
    // The size counts only the x bytes; the short tail that readData adds comes on top of it.
    explicit Endless(qint64 size)
        : left_(size)
    {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min(max, left_);
        std::fill(data, data + n, 'x');
        left_ -= n;
        // When the x bytes run out, the newline that ends the long line and one good word are
        // handed out, once. After that the function returns 0 and there is no more to read.
        if (n == 0 && !tailGiven_) {
            tailGiven_ = true;
            static const QByteArray tail = QStringLiteral("\nдом\n").toUtf8();
            std::copy(tail.begin(), tail.end(), data);
            return tail.size();
        }
        return n;
    }
    // QIODevice declares this pure virtual, so it needs a body; -1 reports that writing fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 left_;
    bool tailGiven_ = false;
};

// ru_maxrss is the highest resident size the process has reached, in KiB on Linux. It never falls,
// so the difference between two calls shows how far the peak rose between them.
long PeakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(LookupCommand, ALineWithoutEndIsReadInBoundedMemory)
{
    const long before = PeakKiB();
    // 512 shifted left by 20 is 536,870,912 bytes, all one line. Holding it whole would lift the
    // peak by about 524,288 KiB, far over the 65,536 KiB allowed below.
    Endless stream(qint64(512) << 20);
    const Result r = Run({ QStringLiteral("lookup") }, &stream);
    EXPECT_EQ(r.code, 1);
    // The word after the long line is still answered, so the reader must drop bytes up to the
    // newline and then go on as usual.
    EXPECT_EQ(r.out, kHome);
    EXPECT_EQ(r.err, QStringLiteral("lookup: line 1: longer than 4096 bytes, not looked up\n"));
    EXPECT_LT(PeakKiB() - before, 64 * 1024) << "half a gigabyte without a newline was held";
}

// The real binary, as a script runs it: words in on standard input, answers and exit codes out.
TEST_F(LookupCommand, TheExecutableAnswersStandardInput)
{
    // With --json a miss is told on standard output and standard error stays empty. In the last
    // case the word given as an argument is looked up and the дом waiting on standard input is
    // not.
    const struct {
        QStringList args;
        QByteArray input;
        int code;
        QByteArray out;
        QByteArray err;
    } cases[] = {
        { { QStringLiteral("lookup") }, "дом\nкорова\n", 0, (kHome + kCow).toUtf8(), {} },
        { { QStringLiteral("lookup") }, "дом\nкарова\n", 1, kHome.toUtf8(),
            QStringLiteral("lookup: «карова» not found; did you mean: КОРОВА, КАРТА\n").toUtf8() },
        { { QStringLiteral("lookup"), QStringLiteral("--json") }, "карова\n", 1,
            QStringLiteral("{\"asked\":\"карова\",\"found\":false,\"suggestions\":[\"КОРОВА\",\"КАРТА\"]}\n").toUtf8(),
            {} },
        { { QStringLiteral("lookup"), QStringLiteral("карова") }, "дом\n", 1, {},
            QStringLiteral("lookup: «карова» not found; did you mean: КОРОВА, КАРТА\n").toUtf8() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess p;
        p.start(QStringLiteral(BREVDICT_PATH), QStringList { QStringLiteral("-C"), dict_.Root() } + c.args);
        ASSERT_TRUE(p.waitForStarted(30000));
        p.write(c.input);
        // Closing the channel is what gives the child its end of input. Without it lookup would go
        // on waiting for lines and the wait below would time out.
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.code);
        // Raw bytes are compared, so the UTF-8 encoding of the output is checked along with its
        // text.
        EXPECT_EQ(p.readAllStandardOutput(), c.out);
        EXPECT_EQ(p.readAllStandardError(), c.err);
    }
}

} // namespace
} // namespace brev
