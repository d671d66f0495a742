#include "compiler/Utf8.h"
#include "compiler/BuildError.h"
#include "compiler/LineSplitter.h"

#include <gtest/gtest.h>

namespace brev {
namespace {

// Each kind of sequence, valid and not, at the start, inside a run and at the end, where the fast
// paths for ASCII and two-byte runs hand over to the general one.
TEST(Utf8, AcceptsExactlyWellFormedSequences)
{
    struct Case {
        QByteArray bytes;
        qsizetype firstBad;
    };
    const Case cases[] = {
        { "", -1 },
        { "plain ascii longer than eight", -1 },
        { "\xD0\xBA\xD0\xBE\xD1\x82 \xE2\x80\xB0 \xF0\x9F\x98\x80", -1 },
        { QByteArray("a\0b\\n", 5), -1 },
        { "abcdefgh\x80", 8 }, // continuation byte alone
        { "\xC0\xAF", 0 }, // overlong '/'
        { "\xC1\xBF", 0 },
        { "\xE0\x80\xA0", 0 }, // overlong space
        { "\xF0\x8F\xBF\xBF", 0 }, // overlong U+FFFF
        { "\xD0\xBA\xED\xA0\x80", 2 }, // surrogate
        { "\xF4\x90\x80\x80", 0 }, // past U+10FFFF
        { "\xF5\x80\x80\x80", 0 },
        { "ok\xD0", 2 }, // cut short
        { "ok\xE2\x80", 2 },
        { "\xD0\xBA\xD0 ", 2 }, // lead byte without its continuation
        { "\xFF", 0 },
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const uchar*>(c.bytes.constData());
        EXPECT_EQ(Utf8::FirstBad(c.bytes), c.firstBad) << c.bytes.toHex().toStdString();
        const Utf8::Measure m = Utf8::Scan(p, p + c.bytes.size(), false);
        EXPECT_EQ(m.valid, c.firstBad < 0) << c.bytes.toHex().toStdString();
        if (c.firstBad < 0) {
            const QString expected = QString::fromUtf8(c.bytes);
            EXPECT_EQ(m.units, expected.size());
            EXPECT_EQ(Utf8::Decode(c.bytes, QStringLiteral("x")), expected);
        } else {
            EXPECT_THROW(Utf8::Decode(c.bytes, QStringLiteral("x")), BuildError);
        }
    }
    // Next decodes one code point and stays put on a bad one.
    const QByteArray euro = "\xE2\x82\xAC\xC0";
    const auto* p = reinterpret_cast<const uchar*>(euro.constData());
    const uchar* at = p;
    EXPECT_EQ(Utf8::Next(at, p + euro.size()), 0x20AC);
    EXPECT_EQ(at, p + 3);
    EXPECT_EQ(Utf8::Next(at, p + euro.size()), -1);
    EXPECT_EQ(at, p + 3);
}

TEST(Utf8, EscapesCountAsTheyDecode)
{
    const QByteArray bytes = "a\\nb\\tc\\\\d\\x\xD0\xB6\\";
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const Utf8::Measure m = Utf8::Scan(p, p + bytes.size(), true);
    ASSERT_TRUE(m.valid);
    QString out(m.units, Qt::Uninitialized);
    char16_t* end = Utf8::DecodeScanned(p, p + bytes.size(), true, reinterpret_cast<char16_t*>(out.data()));
    EXPECT_EQ(end - reinterpret_cast<char16_t*>(out.data()), m.units);
    EXPECT_EQ(out, QStringLiteral("a<br>b\tc\\d\\xж\\"));
}

TEST(Utf8, CheckNamesTheLineOfTheFirstBadSequence)
{
    try {
        Utf8::Check("one\ntwo\nthr\xFF\n\xFF", QStringLiteral("f.txt"), 10);
        FAIL() << "no error";
    } catch (const BuildError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("f.txt:12: not valid UTF-8"));
    }
}

template <typename Char>
std::vector<QString> Split(
    typename LineSplitter<Char>::View text, qsizetype limit, std::vector<bool>* tooLong = nullptr)
{
    std::vector<QString> lines;
    LineSplitter<Char> splitter(text, limit);
    while (splitter.Next()) {
        EXPECT_EQ(splitter.Number(), qint64(lines.size() + 1));
        if constexpr (std::is_same_v<Char, char>)
            lines.push_back(QString::fromLatin1(splitter.Line()));
        else
            lines.push_back(splitter.Line().toString());
        if (tooLong)
            tooLong->push_back(splitter.TooLong());
    }
    return lines;
}

TEST(LineSplitter, SplitsBothKindsOfTextAlike)
{
    using Lines = std::vector<QString>;
    struct Case {
        const char* text;
        Lines lines;
    };
    const Case cases[] = {
        { "", {} },
        { "\n", { "" } },
        { "a", { "a" } },
        { "a\n", { "a" } },
        { "a\r\nb\r\n\r\nc", { "a", "b", "", "c" } },
        { "a\rb\n", { "a\rb" } }, // only a \r before \n ends with the line
        { "\n\nx", { "", "", "x" } },
    };
    const qsizetype none = std::numeric_limits<qsizetype>::max();
    for (const Case& c : cases) {
        EXPECT_EQ(Split<char>(c.text, none), c.lines) << c.text;
        EXPECT_EQ(Split<char16_t>(QString::fromLatin1(c.text), none), c.lines) << c.text;
    }
}

TEST(LineSplitter, StopsAtALineLongerThanTheLimit)
{
    std::vector<bool> tooLong;
    // Four units and an \r pass with a limit of four; five do not, with a newline or without.
    EXPECT_EQ(
        Split<char>("abcd\r\nabcd\nabcde\nnever", 4, &tooLong), (std::vector<QString> { "abcd", "abcd", "abcd" }));
    EXPECT_EQ(tooLong, (std::vector<bool> { false, false, true }));
    tooLong.clear();
    EXPECT_EQ(Split<char16_t>(u"ab\nabcde", 4, &tooLong), (std::vector<QString> { "ab", "abcd" }));
    EXPECT_EQ(tooLong, (std::vector<bool> { false, true }));
}

} // namespace
} // namespace brev
