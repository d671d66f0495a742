/*
 * Runs whole searches over the sample dictionary and checks which headwords come back. Each query
 * is translated, searched for, and its result entries are mapped to headwords, so the index, the
 * stemmer and the dictionary files have to agree. Rows name only headwords that must or must not
 * be among the first 100 results; others may appear freely.
 */
#include "dictionary/Dictionary.h"
#include "fulltext/FullTextSearch.h"
#include "support/TempDictionary.h"

#include <gtest/gtest.h>

namespace brev {
namespace {

// The committed sample's index fits its files (rebuild both with brevdict build), and finds what
// a reader would look for.
TEST(SampleSearch, FindsWordsInAnyFormAndPhrasesOnlyWhole)
{
    const std::unique_ptr<Dictionary> d = test::OpenDictionary(QStringLiteral(BREV_SAMPLE_DIR));
    FullTextSearch search(*d);
    const auto headwords = [&](const char16_t* query) {
        QStringList found;
        for (const FullTextResult& r : search.Find(search.Translate(query), 0, 100))
            found.append(d->Headword(r.entry).toString());
        return found;
    };
    struct Case {
        const char16_t* query;
        QStringList has;
        QStringList hasNot;
    };
    // ШЛАГБАУМ tells the two railway rows apart: it must be found for the separate words and must
    // not be found for the quoted phrase.
    const Case cases[] = {
        { u"лошадь", { "ЛОШАДЬ", "КОНЮХ", "ТАБУН", "ТЕЛЕГА", "ПОДКОВА" }, {} },
        { u"ёж", { "ЕЖ", "ИГЛА" }, {} },
        { u"за\u0301мок", { "КРЕПОСТЬ", "КЛЮЧ" }, {} },
        { u"железная дорога", { "ВОКЗАЛ", "РЕЛЬСЫ", "ШЛАГБАУМ" }, {} },
        { u"\"железная дорога\"", { "ВОКЗАЛ", "РЕЛЬСЫ" }, { "ШЛАГБАУМ" } },
        { u"лошадь -телегу", { "КОНЮХ" }, { "ТЕЛЕГА", "ЛОШАДЬ" } },
        { u"подко*", { "ПОДКОВА" }, {} },
    };
    for (const Case& c : cases) {
        const QStringList found = headwords(c.query);
        for (const QString& h : c.has)
            EXPECT_TRUE(found.contains(h)) << QString::fromUtf16(c.query).toStdString() << ": " << h.toStdString();
        for (const QString& h : c.hasNot)
            EXPECT_FALSE(found.contains(h)) << QString::fromUtf16(c.query).toStdString() << ": " << h.toStdString();
    }
    // Only this check looks at order: the entry named by the query comes first. On an empty list
    // value(0) gives an empty string, so the test fails without reading out of range.
    EXPECT_EQ(headwords(u"лошадь").value(0), QStringLiteral("ЛОШАДЬ"));
    EXPECT_TRUE(headwords(u"крокодил").isEmpty());
}

} // namespace
} // namespace brev
