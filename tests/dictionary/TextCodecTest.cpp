/*
 * Checks the way from bytes to text to lines, and the name and value lookups of StringList on top
 * of it. Fixed examples pin the line rules, the marks and the Windows-1251 table in both
 * directions. A random test then holds DecodeLines, which goes from bytes to lines in one step,
 * against DecodeText followed by SplitLines. The last tests cover the separator rules and the
 * exact error messages of StringList.
 */
#include "dictionary/TextCodec.h"
#include "dictionary/Exceptions.h"
#include "dictionary/StringList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace brev {
namespace {

// Turns the spans of SplitLines into strings of their own, which makes them comparable with the
// result of DecodeLines.
QStringList Lines(QStringView text)
{
    QStringList out;
    for (const LineSpan& s : SplitLines(text))
        out << text.sliced(s.start, s.length).toString();
    return out;
}

struct LineCase {
    const char* name;
    QString text;
    QStringList lines;
};

TEST(SplitLines, FollowsTheStringListRules)
{
    // CR LF is one break, but LF CR is two: in "a\n\rb" the LF ends "a", the CR ends an empty
    // line, and "b" follows. A break at the very end opens no further line.
    const LineCase cases[] = {
        { "empty text has no lines", QString(), {} },
        { "final CR LF adds no line", QStringLiteral("a\r\nb\r\n"), { "a", "b" } },
        { "no final break gives the same lines", QStringLiteral("a\r\nb"), { "a", "b" } },
        { "lone LF and lone CR end lines", QStringLiteral("a\nb\rc"), { "a", "b", "c" } },
        { "LF CR ends one line and yields an empty one", QStringLiteral("a\n\rb"), { "a", "", "b" } },
        { "CR CR gives an empty line", QStringLiteral("a\r\rb"), { "a", "", "b" } },
        { "a single break is one empty line", QStringLiteral("\r\n"), { "" } },
        { "empty lines in the middle are kept", QStringLiteral("a\r\n\r\nb"), { "a", "", "b" } },
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(Lines(c.text), c.lines) << c.name;
}

// Adds no mark, so the callers put the one they want in front.
QByteArray Utf16(QStringView text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        // Shifting and masking make the result independent of the byte order of the machine.
        // U+0416 gives 04 and 16, written as 16 04 in little-endian order.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

TEST(DecodeText, EveryMarkAndTheCodePageGiveTheSameText)
{
    // Each character, Ё and ‰ included, exists in Windows-1251; otherwise the unmarked form could
    // not give the same text back.
    const QString text = QStringLiteral("ЁЛКА‰2\r\nежевика\r\n");
    const QByteArray withMarks[] = {
        QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
        QByteArray("\xFF\xFE", 2) + Utf16(text, false),
        QByteArray("\xFE\xFF", 2) + Utf16(text, true),
        EncodeWindows1251(text),
    };
    for (const QByteArray& bytes : withMarks)
        EXPECT_EQ(DecodeText(bytes), text) << bytes.toHex().toStdString();
}

// A word list whose first headword begins with U+FEFF: the reader must keep it, or the entry reads
// as another headword than the one it was built with.
TEST(DecodeText, OnlyTheFirstMarkIsDropped)
{
    const QString text = QStringLiteral("\uFEFFА‰2\r\n");
    // There is no Windows-1251 row, as that code page has no U+FEFF.
    const QByteArray twoMarks[] = {
        QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
        QByteArray("\xFF\xFE", 2) + Utf16(text, false),
        QByteArray("\xFE\xFF", 2) + Utf16(text, true),
    };
    for (const QByteArray& bytes : twoMarks)
        EXPECT_EQ(DecodeText(bytes), text) << bytes.toHex().toStdString();
}

TEST(DecodeText, UnmarkedBytesAreWindows1251AndNulEndsTheText)
{
    EXPECT_EQ(DecodeText(QByteArray("\xC0\xE1\xE2\xA8\xB8\x89", 6)), QStringLiteral("АбвЁё‰"));
    // The explicit length carries the bytes behind the NUL into the array. Without it the array
    // itself would end at the NUL and the decoder would never meet one.
    EXPECT_EQ(DecodeText(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
    // The literal is split after FE because a hex escape swallows the hex digits that follow it,
    // and "a" is one. The units are 0061, 0000 and 0062, so the text ends after the first.
    EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE"
                                    "a\0\0\0b\0",
                  8)),
        QStringLiteral("a"));
    // A mark alone is an empty text; a lone FF is a character of the code page.
    EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBF")), QString());
    EXPECT_EQ(DecodeText(QByteArray("\xFF")), QStringLiteral("я"));
}

TEST(Windows1251, RoundTripsWhatItCanAndSaysWhatItCannot)
{
    const QString fits = QStringLiteral("Съешь же ещё этих «мягких» булок — №1 €");
    EXPECT_TRUE(FitsWindows1251(fits));
    EXPECT_EQ(DecodeWindows1251(EncodeWindows1251(fits)), fits);
    for (const QString& text : { QStringLiteral("日本"), QStringLiteral("œuvre"), QStringLiteral("école") }) {
        EXPECT_FALSE(FitsWindows1251(text)) << text.toStdString();
    }
    // This form replaces a character outside the code page with a question mark and goes on,
    // unlike the form that writes into a buffer.
    EXPECT_EQ(EncodeWindows1251(u"a日b"), QByteArray("a?b"));
}

TEST(Windows1251, EveryByteEncodesBackFromItsCharacter)
{
    // The counter is an int because a char could not reach 256. The round trip needs a different
    // character for each byte, including 0x98, to which Windows-1251 assigns none.
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString c = DecodeWindows1251(QByteArrayView(&byte, 1));
        ASSERT_EQ(c.size(), 1);
        EXPECT_EQ(EncodeWindows1251(c), QByteArray(1, byte)) << b;
        char out = 0;
        EXPECT_EQ(EncodeWindows1251(c, &out), 1) << b;
        EXPECT_EQ(out, byte) << b;
    }
}

TEST(Windows1251, EncodingIntoABufferStopsAtTheFirstCharacterOutside)
{
    char out[4] = { 0, 0, 0, 0 };
    // The return value is the number of bytes written: а and я give E0 and FF, and 日 ends the work
    // at 2.
    EXPECT_EQ(EncodeWindows1251(u"ая日b", out), 2);
    EXPECT_EQ(QByteArray(out, 2), QByteArray("\xE0\xFF"));
    EXPECT_EQ(EncodeWindows1251(QStringView(), out), 0);
}

// Line by line from the bytes must give what decoding the whole text and splitting it gives:
// the line ends, a NUL, marks (a second one included) and broken UTF-8 at every place.
TEST(DecodeLines, MatchesDecodingTheWholeTextAndSplittingIt)
{
    // Whole sequences stand beside cut, overlong and surrogate ones. Pieces can also join by
    // chance: E2, 80 and BF in a row make one valid character.
    static const char* const pieces[] = { "a", "Z", " ", "\r", "\n", "\r\n", "\n\r", "\xD0\x96", "\xE2\x80\xB0",
        "\xF0\x9F\x98\x80", "\xE2", "\xE2\x80", "\xF0\x9F", "\x80", "\xBF", "\xC0\x80", "\xED\xA0\x80", "\xEF\xBB\xBF",
        "\xFF", "\xFE", "\xC0", "\xE0\xFF", "\t", "\x0B" };
    static const QByteArray marks[]
        = { QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE", 2), QByteArray("\xFE\xFF", 2) };
    // The fixed seed repeats the same inputs on each run, so a failing round can be reproduced.
    std::mt19937 random(20261215);
    for (int round = 0; round < 4000; ++round) {
        QByteArray bytes = marks[random() % std::size(marks)];
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i) {
            // A NUL cannot be one of the pieces: they are appended as C strings, and that one
            // would add nothing.
            if (random() % 60 == 0)
                bytes.append('\0');
            else
                bytes.append(pieces[random() % std::size(pieces)]);
        }
        if (random() % 2 == 0)
            bytes.chop(qsizetype(random() % 3)); // a file cut short, maybe inside a sequence
        const QString text = DecodeText(bytes);
        ASSERT_EQ(DecodeLines(bytes), Lines(text)) << bytes.toHex(' ').toStdString();
    }
}

TEST(StringList, NamesAndValuesSplitAtTheFirstSeparator)
{
    StringList list;
    list.SetText(QStringLiteral("ДОМ‰12\nбез знака\n‰40\nДВА‰1‰2\n"));
    // The separator is set after the text, so the list must apply it to lines it already holds.
    list.SetNameValueSeparator(QChar(0x2030));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Names(0), u"ДОМ");
    EXPECT_EQ(list.Values(0), u"12");
    // A line without a separator has neither a name nor a value; the whole line can still be read
    // through Strings.
    EXPECT_TRUE(list.Names(1).isEmpty());
    EXPECT_TRUE(list.Values(1).isEmpty());
    // An empty name takes the value with it, though digits follow the separator.
    EXPECT_TRUE(list.Names(2).isEmpty());
    EXPECT_TRUE(list.Values(2).isEmpty());
    EXPECT_EQ(list.Names(3), u"ДВА");
    EXPECT_EQ(list.Values(3), QStringLiteral("1‰2"));
}

TEST(StringList, OutOfRangeIndexRaisesWithTheIndex)
{
    StringList list;
    list.SetText(QStringLiteral("a\nb"));
    // Index 2 is the nearest bad one, just past the last of two lines.
    for (qint32 bad : { 2, -1, 100 }) {
        try {
            list.Strings(bad);
            FAIL() << bad;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(bad));
        }
    }
}

TEST(StringList, MissingFileRaisesFileOpenErrorWithTheFullPath)
{
    // A new directory is empty, so the file is certain to be missing, and its path is known for
    // the message.
    QTemporaryDir dir;
    StringList list;
    try {
        list.LoadFromFile(dir.path() + QStringLiteral("/nope.ogl"));
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(
            e.Message(), QStringLiteral("Cannot open file \"%1/nope.ogl\". No such file or directory").arg(dir.path()));
    }
}

} // namespace
} // namespace brev
