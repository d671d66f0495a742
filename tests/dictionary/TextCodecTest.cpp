#include "dictionary/TextCodec.h"
#include "dictionary/Exceptions.h"
#include "dictionary/StringList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brev {
namespace {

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

QByteArray Utf16(QStringView text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

TEST(DecodeText, EveryMarkAndTheCodePageGiveTheSameText)
{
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
    EXPECT_EQ(DecodeText(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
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
    EXPECT_EQ(EncodeWindows1251(u"a日b"), QByteArray("a?b"));
}

TEST(StringList, NamesAndValuesSplitAtTheFirstSeparator)
{
    StringList list;
    list.SetText(QStringLiteral("ДОМ‰12\nбез знака\n‰40\nДВА‰1‰2\n"));
    list.SetNameValueSeparator(QChar(0x2030));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Names(0), u"ДОМ");
    EXPECT_EQ(list.Values(0), u"12");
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
