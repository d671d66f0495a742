/*
 * Pins the text-to-integer conversion with a table of accepted forms, a table of rejected ones,
 * and two texts at and beyond the length that the error quotes whole. A rejected text must raise
 * EConvertError, and its message is compared in full.
 */
#include "dictionary/StrToInt.h"
#include "dictionary/Exceptions.h"

#include <gtest/gtest.h>

namespace brev {
namespace {

TEST(StrToInt, AcceptsTheClassicForms)
{
    // Spaces come first, then the sign, then the radix prefix, as in "  -0x80000000". The lowest
    // value is spelled -2147483647 - 1 because 2147483648 does not fit a 32-bit int literal.
    const struct {
        const char16_t* text;
        qint32 value;
    } cases[] = {
        { u"0", 0 },
        { u"42", 42 },
        { u"   42", 42 },
        { u"+42", 42 },
        { u"-42", -42 },
        { u"$1F", 31 },
        { u"x1f", 31 },
        { u"X10", 16 },
        { u"0x10", 16 },
        { u"0X10", 16 },
        { u"-$10", -16 },
        { u"007", 7 },
        { u"2147483647", 2147483647 },
        { u"-2147483648", qint32(-2147483647 - 1) },
        { u"$7FFFFFFF", 2147483647 },
        { u"  -0x80000000", qint32(-2147483647 - 1) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(StrToInt, RejectsEverythingElseWithTheClassicMessage)
{
    // Hexadecimal does not wrap: $80000000 is 2147483648, one too many, so it is refused instead
    // of becoming negative.
    const char16_t* bad[] = {
        u"",
        u" ",
        u"42 ",
        u"4 2",
        u"+",
        u"-",
        u"$",
        u"0x",
        u"--1",
        u"+-1",
        u"- 1",
        u"\t1",
        u"2147483648",
        u"-2147483649",
        u"$80000000",
        u"99999999999",
        u"1e3",
        u"١٢",
        u"12a",
        u"0x1G",
        u"$-1",
    };
    for (const char16_t* text : bad) {
        const QString t = QString::fromUtf16(text);
        try {
            StrToInt(t);
            // ADD_FAILURE does not leave the test, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted: " << t.toStdString();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("''%1'' is not a valid integer value").arg(t));
        }
    }
}

TEST(StrToInt, ALongBadTextIsQuotedOnlyInPart)
{
    const QString garbage = QStringLiteral("1") + QString(100000, u'ж');
    try {
        StrToInt(garbage);
        FAIL();
    } catch (const EConvertError& e) {
        // The quoted part is 80 characters, here the 1 and 79 letters.
        EXPECT_EQ(e.Message(), QStringLiteral("''%1…'' is not a valid integer value").arg(garbage.first(80)));
    }
    // Up to the cut the text is quoted whole.
    const QString eighty(80, u'x');
    try {
        StrToInt(eighty);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("''%1'' is not a valid integer value").arg(eighty));
    }
}

} // namespace
} // namespace brev
