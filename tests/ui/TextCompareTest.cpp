/*
 * Checks SameTextIgnoringCase on pairs of words in both argument orders. The function is passed no
 * locale, so each test first sets the program's default QLocale, and the fixture restores it
 * afterwards. One test runs a table under Russian rules, the other switches to Turkish halfway.
 */
#include "ui/TextCompare.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace brev::ui {
namespace {

// Runs a case under a given user locale and puts the previous one back.
class TextCompareTest : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(saved_); }
    static void Use(QLocale::Language language, QLocale::Territory territory)
    {
        QLocale::setDefault(QLocale(language, territory));
    }

private:
    // Default-constructed with the fixture, before the test body calls Use, so it holds the
    // default locale that was in force until then.
    QLocale saved_;
};

TEST_F(TextCompareTest, CaseIsIgnoredAndNothingElse)
{
    Use(QLocale::Russian, QLocale::Russia);
    const struct {
        const char16_t* a;
        const char16_t* b;
        bool same;
    } cases[] = {
        { u"Дом", u"дОМ", true },
        { u"ЁЖ", u"ёж", true },
        { u"Abc-Def", u"aBC-dEF", true },
        { u"", u"", true },
        { u"ёж", u"еж", false },
        { u"école", u"ecole", false },
        { u"дом", u"дома", false },
        { u"дом", u"", false },
        { u"дом ", u"дом", false },
        { u"кот", u"кит", false },
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        EXPECT_EQ(SameTextIgnoringCase(a, b), c.same) << a.toStdString() << " / " << b.toStdString();
        // The swapped pair must give the same answer, so a word that is only the beginning of the
        // other, as in дом and дома, is tried from both sides.
        EXPECT_EQ(SameTextIgnoringCase(b, a), c.same) << b.toStdString() << " / " << a.toStdString();
    }
}

// The dotless and dotted i pair differently in Turkish, so the answer follows the user's locale.
TEST_F(TextCompareTest, FollowsTheUsersLocale)
{
    Use(QLocale::Russian, QLocale::Russia);
    EXPECT_TRUE(SameTextIgnoringCase(u"I", u"i"));
    Use(QLocale::Turkish, QLocale::Turkey);
    EXPECT_FALSE(SameTextIgnoringCase(u"I", u"i"));
    EXPECT_TRUE(SameTextIgnoringCase(u"I", u"ı"));
    EXPECT_TRUE(SameTextIgnoringCase(u"İ", u"i"));
}

} // namespace
} // namespace brev::ui
