/*
 * Checks how typed search text is turned into an FTS5 match expression. One table of inputs drives
 * two tests: the first compares the expression text, and the last runs the same inputs against an
 * index built from a small temporary dictionary, so a new row is tried both ways. The test between
 * them looks at what else the translation returns: the stems of the terms, the prefix flag and the
 * plain text.
 */
#include "fulltext/Query.h"
#include "fulltext/FullTextIndex.h"
#include "fulltext/Words.h"
#include "support/TempDictionary.h"

#include <gtest/gtest.h>

namespace brev {
namespace {

using namespace std::literals;

struct Case {
    // A view carries its own length, which the row with a NUL inside needs: a plain pointer would
    // end the text at дом. That row is written with the sv suffix for the same reason.
    std::u16string_view input;
    const char16_t* match;
};

// Ordinary forms, and input full of FTS5's own syntax that must stay text.
const Case kCases[] = {
    { u"лошадь", u"\"лошадь\"" },
    { u"  лошадь   телега ", u"\"лошадь\" AND \"телега\"" },
    { u"\"железная дорога\"", u"\"железная дорога\"" },
    { u"лошадь -конь -\"серый конь\"", u"(\"лошадь\") NOT (\"конь\" OR \"серый конь\")" },
    { u"лошад*", u"\"лошад\" *" },
    { u"\"желез дор\"*", u"\"желез дор\" *" },
    { u"-лошадь", u"" },
    { u"NOT AND OR NEAR(a b)", u"\"NOT\" AND \"AND\" AND \"OR\" AND \"NEAR(a\" AND \"b)\"" },
    { u"a\"b", u"\"a\" AND \"b\"" },
    { u"\"phrase without its end", u"\"phrase without its end\"" },
    { u"*** --- \"\" ( ) : ^ + {}", u"" },
    { u"body:word ^start {a b}:c", u"\"body:word\" AND \"^start\" AND \"{a\" AND \"b}:c\"" },
    { u"x\"\"y", u"\"x\" AND \"y\"" },
    { u"\"дом\0кот\" \x01кит"sv, u"\"дом кот\" AND \"кит\"" },
    { u"*лошадь", u"\"*лошадь\"" },
    { u"", u"" },
};

TEST(TranslateQuery, QuotesEveryTermAndKeepsTheForms)
{
    WordStemmer stemmer;
    for (const Case& c : kCases) {
        const QString input = QString::fromUtf16(c.input.data(), qsizetype(c.input.size()));
        EXPECT_EQ(TranslateQuery(input, stemmer).match, QString::fromUtf16(c.match)) << input.toStdString();
    }
}

TEST(TranslateQuery, GivesTheTermsStemsAndThePlainText)
{
    WordStemmer stemmer;
    const FullTextQuery q = TranslateQuery(u"Лошадьми \"железной дороги\" ёж* -кот", stemmer);
    ASSERT_EQ(q.terms.size(), 3u);
    EXPECT_EQ(q.terms[0].stems, std::vector<std::string> { "лошад" });
    // A quoted phrase is one term with a stem for each of its words. So the five words typed give
    // three terms, and the excluded кот gives none.
    EXPECT_EQ(q.terms[1].stems, (std::vector<std::string> { "железн", "дорог" }));
    EXPECT_TRUE(q.terms[2].prefix);
    EXPECT_EQ(q.plain, QStringLiteral("Лошадьми железной дороги ёж"));
}

TEST(TranslateQuery, NoInputMakesFts5FailOrFindWhatItShouldNot)
{
    const test::TempDictionary dict({ { QStringLiteral("ДОМ"), QStringLiteral("дом — здание, где живут") },
        { QStringLiteral("NEAR"), QStringLiteral("near: близко; body text") } });
    const QString folder = dict.Path(QStringLiteral("brev"));
    WriteFullTextIndex(folder);
    FullTextIndex index(folder);
    WordStemmer stemmer;
    for (const Case& c : kCases) {
        const QString input = QString::fromUtf16(c.input.data(), qsizetype(c.input.size()));
        EXPECT_NO_THROW(index.Ranked(TranslateQuery(input, stemmer), {}, 0, 10)) << input.toStdString();
    }
    // The words FTS5 would take as operators are words like any other.
    EXPECT_EQ(index.Count(TranslateQuery(u"near", stemmer)), 1);
    // Inside quotes the colon is no column filter: the text is split into the words body and text,
    // which stand side by side in the NEAR article.
    EXPECT_EQ(index.Count(TranslateQuery(u"body:text", stemmer)), 1);
    EXPECT_EQ(index.Count(TranslateQuery(u"OR", stemmer)), 0);
}

} // namespace
} // namespace brev
