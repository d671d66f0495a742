/*
 * Checks how a selection, a plain text and a brev-lookup: URI each become a text to look up. The
 * functions are called directly on literals, with no fixture or shared state, so the cases can run
 * in any order. FirstWord picks one word out of its input and shortens it if need be, while the
 * other two take the text as a whole or refuse it.
 */
#include "ui/DBusService.h"
#include "ui/SelectionWord.h"

#include <gtest/gtest.h>

namespace brev::ui {
namespace {

TEST(FirstWord, TakesTheFirstWordLikeRunOfASelection)
{
    const struct {
        QString text;
        // Empty optional, not an empty string, when the text holds no word.
        std::optional<QString> word;
    } cases[] = {
        { QStringLiteral("  «Автобус», — сказал он."), QStringLiteral("Автобус") },
        { QStringLiteral("\n\tкто-то пришёл"), QStringLiteral("кто-то") },
        { QStringLiteral("д’Артаньян"), QStringLiteral("д’Артаньян") },
        { QStringLiteral("за\u0301мок и замо\u0301к"), QStringLiteral("за\u0301мок") },
        // A hyphen or apostrophe joins only letters on both sides.
        { QStringLiteral("слово- и"), QStringLiteral("слово") },
        { QStringLiteral("слово--дело"), QStringLiteral("слово") },
        { QStringLiteral("...'"), std::nullopt },
        { QString(), std::nullopt },
        { QStringLiteral(" \n "), std::nullopt },
        { QStringLiteral("https://brev.test/x"), QStringLiteral("https") },
        { QStringLiteral("2024 год"), QStringLiteral("2024") },
        { QString(100, u'я'), QString(64, u'я') },
        // Cut at 64 code units, but never inside a surrogate pair.
        { QString(63, u'a') + QStringLiteral("\U0001D400b"), QString(63, u'a') },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstWord(c.text), c.word) << c.text.toStdString();
}

TEST(AcceptedLookupText, IsATextADoubleClickWouldTake)
{
    EXPECT_EQ(AcceptedLookupText(QStringLiteral("  автобус\n")), QStringLiteral("автобус"));
    EXPECT_EQ(AcceptedLookupText(QStringLiteral("новый год")), QStringLiteral("новый год"));
    // Too long a text is refused here, where FirstWord would cut it. The message shows 20 code
    // units, so a failure on the last case does not print ten million.
    for (const QString& bad :
        { QString(), QStringLiteral("  \t"), QStringLiteral("сло\u0001во"), QStringLiteral("сло\u007fво"),
            QStringLiteral("a\uFFFDb"), QString(131, u'a'), QString(10 * 1024 * 1024, u'a') })
        EXPECT_FALSE(AcceptedLookupText(bad)) << bad.left(20).toStdString();
}

TEST(LookupUriText, IsTheWordOfABrevLookupUriAndNeverAPath)
{
    // Two escaped bytes make one Cyrillic letter: %D0%B0 is «а», so ten escapes give five letters.
    EXPECT_EQ(LookupUriText(QStringLiteral("brev-lookup:%D0%B0%D1%80%D0%B1%D1%83%D0%B7")), QStringLiteral("арбуз"));
    EXPECT_EQ(LookupUriText(QStringLiteral("brev-lookup:арбуз")), QStringLiteral("арбуз"));
    EXPECT_EQ(LookupUriText(QStringLiteral("BREV-LOOKUP:new%20year")), QStringLiteral("new year"));
    // A slash is refused even when escaped: %2Fetc%2Fpasswd decodes to /etc/passwd. The bytes FF
    // FE are not valid UTF-8.
    for (const char* bad :
        { "brev-lookup:", "brev-lookup:/etc/passwd", "brev-lookup:///etc/passwd", "brev-lookup://host/word",
            "brev-lookup:%2Fetc%2Fpasswd", "brev-lookup:word?x=1", "brev-lookup:word#top", "brev-lookup:%FF%FE",
            "brev-lookup:%00", "file:///etc/passwd", "https://brev.test/", "арбуз", "brev-lookupx:арбуз" })
        EXPECT_FALSE(LookupUriText(QString::fromUtf8(bad))) << bad;
}

} // namespace
} // namespace brev::ui
