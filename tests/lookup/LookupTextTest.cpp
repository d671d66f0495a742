/*
 * Checks how text is cut down before it is looked up. Blanks and control characters are taken off
 * both ends, and what is left is turned down if it is empty or too long. The length limit applies
 * to the trimmed text, so padding alone cannot make a selection too long.
 */
#include "lookup/LookupText.h"
#include "dictionary/Search.h"

#include <gtest/gtest.h>

namespace brev {
namespace {

TEST(LookupText, TrimsCodeUnitsUpToSpaceAtBothEndsOnly)
{
    struct Case {
        QString text;
        QString trimmed;
    };
    // The bound includes U+0020 itself: tabs, line ends, NUL and U+001F go, while U+00A0 and
    // U+2003 stay although they look blank.
    const Case cases[] = {
        { QStringLiteral("слово"), QStringLiteral("слово") },
        { QStringLiteral("  слово \r\n"), QStringLiteral("слово") },
        { QStringLiteral("\t\x01слово\x1F "), QStringLiteral("слово") },
        { QStringLiteral(" два  слова "), QStringLiteral("два  слова") },
        { QStringLiteral("\u00A0слово\u00A0"), QStringLiteral("\u00A0слово\u00A0") }, // above U+0020: kept
        { QStringLiteral("\u2003x"), QStringLiteral("\u2003x") },
        { QString(QChar(0)) + QStringLiteral("x") + QChar(0), QStringLiteral("x") },
        { QStringLiteral(" \r\n\t "), QString() },
        { QString(), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimControl(c.text).toString(), c.trimmed) << c.text.toStdString();
}

TEST(LookupText, LooksUpNonEmptySelectionsOfAtMost130CodeUnits)
{
    const QString at130(130, u'а');
    const QString at131(131, u'а');
    EXPECT_EQ(WordToLookUp(at130), at130);
    EXPECT_EQ(WordToLookUp(QStringLiteral("  ") + at130 + QStringLiteral(" \r\n")), at130)
        << "blanks around do not count towards the limit";
    // An overlong selection gives no value at all; it is not shortened to its first 130 units.
    EXPECT_EQ(WordToLookUp(at131), std::nullopt);
    EXPECT_EQ(WordToLookUp(QStringLiteral(" ") + at131), std::nullopt);
    EXPECT_EQ(WordToLookUp(QString()), std::nullopt);
    EXPECT_EQ(WordToLookUp(QStringLiteral(" \t ")), std::nullopt);
    EXPECT_EQ(WordToLookUp(QStringLiteral(" слово ")), QStringLiteral("слово"));

    // The limit counts UTF-16 code units: 65 characters outside the BMP are 130 of them.
    QString astral;
    for (int i = 0; i < 65; ++i)
        astral += QStringLiteral("\U0001D11E");
    EXPECT_EQ(WordToLookUp(astral), astral);
    EXPECT_EQ(WordToLookUp(astral + u'x'), std::nullopt);
}

} // namespace
} // namespace brev
