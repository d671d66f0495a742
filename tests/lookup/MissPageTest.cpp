/*
 * Checks the page shown when a word is not in the dictionary. The page is composed from the text
 * asked, a list of suggestions and an optional link to a search of the articles. The tests look
 * for the expected sentences, check that outside text is escaped in the markup, and judge
 * suggestion links by decoding them and comparing the words they ask for.
 */
#include "lookup/MissPage.h"

#include "dictionary/ArticlePage.h"

#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace brev {
namespace {

// The targets of the page's links, decoded as the article view decodes a brev-lookup: link.
QStringList LookedUpByLinks(const QString& page)
{
    QStringList words;
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (const QRegularExpressionMatch& m : href.globalMatch(page)) {
        // The attribute is HTML-escaped; the URL inside it is percent-encoded.
        QString url = m.captured(1);
        url.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        const QUrl parsed(url);
        // Links with another scheme are passed over, so only words to look up are collected.
        if (parsed.scheme() == u"brev-lookup")
            words.append(parsed.path(QUrl::FullyDecoded));
    }
    return words;
}

TEST(MissPage, SaysTheWordIsMissingAndLinksEachSuggestion)
{
    const QStringList suggestions { QStringLiteral("КОРОВА"), QStringLiteral("КАРТА"), QStringLiteral("ЧАЙ & \"КОФЕ\""),
        QStringLiteral("50% ИЛИ #2/3?") };
    const QString page = ComposeMissPage(u"карова", suggestions);
    EXPECT_TRUE(page.startsWith(HtmlHead() + BlockOpener()));
    EXPECT_TRUE(page.endsWith(HtmlTail()));
    EXPECT_TRUE(page.contains(QStringLiteral("Слово «карова» в словаре не найдено.")));
    // Every link, however odd its headword, looks up exactly that headword, in order.
    EXPECT_EQ(LookedUpByLinks(page), suggestions);
    // This sentence stands in for missing suggestions; the next test gets it by passing an empty
    // list.
    EXPECT_FALSE(page.contains(QStringLiteral("Похожих слов")));
}

TEST(MissPage, EscapesTheTextAsked)
{
    const QString hostile = QStringLiteral("<img src=x onerror=alert(1)>\"&amp;");
    const QString page = ComposeMissPage(hostile, {});
    EXPECT_FALSE(page.contains(u"<img"));
    // The text asked already contains an escaped ampersand, and its own ampersand is escaped
    // again. Text is taken as it stands, never as markup that is already half done.
    EXPECT_TRUE(page.contains(QStringLiteral("«&lt;img src=x onerror=alert(1)&gt;&quot;&amp;amp;»")));
    EXPECT_TRUE(page.contains(QStringLiteral("Похожих слов в словаре нет.")));
    EXPECT_TRUE(LookedUpByLinks(page).isEmpty());
    EXPECT_FALSE(page.contains(u"href"));
}

TEST(MissPage, OffersTheSearchOfTheArticlesOnlyWhenGivenOne)
{
    const QString page = ComposeMissPage(u"лошадьми", {}, u"brev-search:%D0%BB&x=\"1\"");
    // The link comes in percent-encoded, so %D0%BB stays as it is. Only the ampersand and the
    // quotes change, because they stand inside an attribute.
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"brev-search:%D0%BB&amp;x=&quot;1&quot;\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("Искать «лошадьми» в текстах статей")));
}

} // namespace
} // namespace brev
