/*
 * Checks the links that carry searches and lookups, and the HTML page that lists search results.
 * The link tests send text out through the link builders and back through URL parsing, then
 * compare it with what went in. The page tests compose pages from made-up result lines and look
 * for pieces of markup in them, taking the expected addresses from the same link builders.
 */
#include "fulltext/ResultsPage.h"
#include "dictionary/ArticlePage.h"
#include "dictionary/PageLinks.h"

#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace brev {
namespace {

// What a link in a page becomes once the view hands it back: the address parsed from the href.
QUrl Followed(const QString& href)
{
    // In strict mode an href with a bare percent sign or space comes out invalid. Qt's tolerant
    // default would correct it and hide the mistake.
    return QUrl(href, QUrl::StrictMode);
}

TEST(PageLinks, QueriesSurviveTheRoundTripWhateverTheyHold)
{
    // Several of these hold characters that mean something in a URL. In a?from=5#top an unescaped
    // question mark would turn part of the text into an offset of 5, and %2F must not come back as
    // a slash.
    const QString queries[] = {
        QStringLiteral("лошадь"),
        QStringLiteral("\"железная дорога\""),
        QStringLiteral("лошадь -телега"),
        QStringLiteral("подко*"),
        QStringLiteral("a?from=5#top"),
        QStringLiteral("100% / 50%2F & <b>"),
        QStringLiteral(" ведущий пробел"),
        QStringLiteral("за\u0301мок"),
    };
    for (const QString& query : queries) {
        SCOPED_TRACE(query.toStdString());
        const QUrl url = Followed(FullTextSearchLink(query));
        ASSERT_TRUE(url.isValid());
        const std::optional<SearchLink> link = ParseSearchLink(url);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->query, query);
        EXPECT_EQ(link->from, 0);

        const std::optional<SearchLink> more = ParseSearchLink(Followed(FullTextMoreLink(query, 300)));
        ASSERT_TRUE(more);
        EXPECT_EQ(more->query, query);
        EXPECT_EQ(more->from, 300);

        // The article view takes a lookup link's word from its decoded path.
        EXPECT_EQ(Followed(LookupLink(query)).path(QUrl::FullyDecoded), query);
        EXPECT_EQ(Followed(LookupLink(query)).scheme(), QLatin1String(kLookupScheme));
    }
}

TEST(PageLinks, OnlyASearchWithAQueryIsOne)
{
    // Turned down are other schemes, a search with nothing after the colon, one that is only
    // blanks once %20 is decoded, and a scheme that merely begins like the right one.
    const char* refused[]
        = { "brev-lookup:лошадь", "https://example.org/?q=x", "brev-search:", "brev-search:%20%20", "BREV-SEARCHX:x" };
    for (const char* address : refused)
        EXPECT_FALSE(ParseSearchLink(QUrl(QString::fromUtf8(address)))) << address;
    // A from that is no count starts at the beginning.
    for (const char* from : { "-5", "x", "", "99999999999999999999" }) {
        // A bad offset does not cost the reader the query: the link still parses. The last value
        // has 20 digits, too many even for a 64-bit integer.
        const auto link = ParseSearchLink(QUrl(QStringLiteral("brev-search:abc?from=") + QString::fromUtf8(from)));
        ASSERT_TRUE(link) << from;
        EXPECT_EQ(link->from, 0) << from;
    }
}

// Marks the first occurrence of the word by position and length in UTF-16 code units. If the word
// does not occur, the snippet has no marks.
Snippet Marked(const QString& text, const QString& word)
{
    Snippet snippet { text, {} };
    const qsizetype at = text.indexOf(word);
    if (at >= 0)
        snippet.marks.emplace_back(at, word.size());
    return snippet;
}

// Numbering starts at 0, so Lines(100) ends with СЛОВО99, in step with the paragraph ids, which
// end at r99 on such a page.
std::vector<ResultLine> Lines(int count)
{
    std::vector<ResultLine> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back({ QStringLiteral("СЛОВО%1").arg(i), Marked(QStringLiteral("…о лошади %1").arg(i), "лошади") });
    return lines;
}

TEST(ResultsPage, LooksLikeAnArticlePageAndListsEachResultAsALink)
{
    const std::vector<ResultLine> lines = {
        { QStringLiteral("ЛОШАДЬ"), Marked(QStringLiteral("Крупное домашнее животное, лошадь."), "лошадь") },
        { QStringLiteral("КОНЮХ"), Marked(QStringLiteral("Работник, ухаживающий за лошадьми."), "лошадьми") },
    };
    const QString page = ComposeResultsPage(QStringLiteral("лошадь"), 2, lines);
    EXPECT_TRUE(page.startsWith(HtmlHead() + BlockOpener()));
    EXPECT_TRUE(page.endsWith(HtmlTail()));
    EXPECT_TRUE(page.contains(QStringLiteral("Поиск по статьям: <B>лошадь</B>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Найдено статей: 2")));
    // Ids count from 0, so the second result is r1. The headword is shown in capitals, but its
    // link carries the lowercase form.
    EXPECT_TRUE(page.contains(
        QStringLiteral("<p id=\"r1\"><a href=\"%1\">КОНЮХ</a><br>Работник, ухаживающий за <b>лошадьми</b>.</p>")
            .arg(LookupLink(QStringLiteral("конюх")))));
    EXPECT_LT(page.indexOf(QStringLiteral("ЛОШАДЬ</a>")), page.indexOf(QStringLiteral("КОНЮХ</a>")));
    EXPECT_FALSE(page.contains(QLatin1String(kSearchScheme))) << "no more link when all are shown";
}

TEST(ResultsPage, SaysWhenNothingIsFound)
{
    const QString page = ComposeResultsPage(QStringLiteral("крокодил"), 0, {});
    EXPECT_TRUE(page.contains(QStringLiteral("Ничего не найдено.")));
    EXPECT_FALSE(page.contains(QStringLiteral("<a ")));
}

TEST(ResultsPage, OffersTheNextResultsWhileSomeAreNotShown)
{
    const QString query = QStringLiteral("лошадь & \"конь\"");
    const QString page = ComposeResultsPage(query, 250, Lines(100));
    // The builder returns a bare URL. Inside an attribute it also needs HTML escaping, on top of
    // the percent-encoding it already has.
    const QString href = FullTextMoreLink(query, 100).toHtmlEscaped();
    ASSERT_TRUE(page.contains(QStringLiteral("<a href=\"%1\">Показать ещё</a>").arg(href)));
    EXPECT_TRUE(page.contains(QStringLiteral("показано 100 из 250")));
    EXPECT_TRUE(page.contains(QStringLiteral("id=\"r99\"")));
    // The link, once the page's escaping is undone, asks for the same query from the 100th on.
    const std::optional<SearchLink> more = ParseSearchLink(QUrl(FullTextMoreLink(query, 100)));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->query, query);
    EXPECT_EQ(more->from, 100);
}

TEST(ResultsPage, AnUncountedPageSaysMoreThanAndReadsAsCountedOnceItsCountIsIn)
{
    const QString uncounted = ComposeResultsPage(QStringLiteral("лошадь"), 5000, Lines(100), false);
    EXPECT_TRUE(uncounted.contains(QStringLiteral("Найдено статей: больше 5000")));
    EXPECT_TRUE(uncounted.contains(QStringLiteral("(показано 100 из более чем 5000)")));
    EXPECT_TRUE(uncounted.contains(QStringLiteral("Показать ещё")));
    // The texts the count brings in are those of a page composed with it, in the same elements.
    const QString counted = ComposeResultsPage(QStringLiteral("лошадь"), 6000, Lines(100));
    // The ids let the count be filled in later. The counted page must have each text directly
    // after the opening tag of its element, and the uncounted page must have elements with the
    // same ids, or there would be nowhere to put the texts.
    for (const auto& [id, text] : { std::pair { kFoundId, FoundText(6000) }, { kShownId, ShownText(100, 6000) } }) {
        const QString element = QStringLiteral("id=\"%1\">").arg(QLatin1String(id));
        EXPECT_TRUE(counted.contains(element + text)) << text.toStdString();
        EXPECT_TRUE(uncounted.contains(element)) << id;
    }
    EXPECT_EQ(FoundText(0), QStringLiteral("Ничего не найдено."));
}

TEST(ResultsPage, EscapesEverythingFromOutside)
{
    const QString hostile = QStringLiteral("<script>alert(1)</script><img src=x onerror=y>\"'&");
    std::vector<ResultLine> lines = { { hostile, Marked(hostile + QStringLiteral(" лошадь"), "лошадь") } };
    const QString page = ComposeResultsPage(hostile, 5, lines);
    // The head is cut off so that its own tags are not checked. The tail stays in, which is why
    // the closing body and html tags are in the allowed list.
    const QString body = page.sliced(HtmlHead().size());
    EXPECT_FALSE(body.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    EXPECT_FALSE(body.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
    // Every tag in the body is one the page itself writes.
    static const QRegularExpression tag(QStringLiteral("<(/?[A-Za-z]+)"));
    const QStringList allowed
        = { "div", "/div", "p", "/p", "b", "/b", "br", "a", "/a", "span", "/span", "/body", "/html" };
    for (const QRegularExpressionMatch& m : tag.globalMatch(body))
        EXPECT_TRUE(allowed.contains(m.captured(1).toLower())) << m.captured(1).toStdString();
    // Marks count positions in the raw text, and escaping lengthens the hostile part before the
    // word. Bold tags exactly around the word show that this shift is accounted for.
    EXPECT_TRUE(body.contains(QStringLiteral("<b>лошадь</b>")));
}

} // namespace
} // namespace brev
