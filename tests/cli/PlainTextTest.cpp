/*
 * Feeds HTML fragments to HtmlToPlainText and compares the whole result, so spacing and the
 * closing newline count as much as the words.
 */
#include "cli/PlainText.h"

#include <gtest/gtest.h>

namespace brev::cli {
namespace {

TEST(HtmlToPlainText, RemovesTagsDecodesEntitiesAndBreaksLines)
{
    // Text ends with one newline, but empty input stays empty. An unknown entity, a zero character
    // reference and an unclosed tag stay as typed. Decimal 1046 and hexadecimal 416 are the same
    // number, hence ЖЖ.
    const struct {
        const char16_t* html;
        const char16_t* text;
    } cases[] = {
        { u"<b>дом</b> — <i>здание</i>", u"дом — здание\n" },
        { u"a<br>b<br/>c", u"a\nb\nc\n" },
        { u"<p>раз</p><p>два</p>", u"раз\nдва\n" },
        { u"<div style=\"margin-left:1em\">а</div><div>б</div>", u"а\nб\n" },
        { u"а<br><br>б", u"а\n\nб\n" },
        { u"&lt;&gt;&amp;&quot;&#1046;&#x416;&laquo;&raquo;", u"<>&\"ЖЖ«»\n" },
        { u"R&D &unknown; &#0; & done", u"R&D &unknown; &#0; & done\n" },
        { u"  много    пробелов  ", u"много пробелов\n" },
        { u"<div>a</div>\n\n\n<div>b</div>", u"a\n\nb\n" },
        { u"<script>pod_cat('x')</script>видно<style>p{}</style>", u"видно\n" },
        { u"<span class=\"line\" onclick=\"pod_cat('d1')\">ещё</span>", u"ещё\n" },
        { u"незакрытый <тег", u"незакрытый <тег\n" },
        { u"", u"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlToPlainText(QStringView(c.html)), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.html).toStdString();
}

} // namespace
} // namespace brev::cli
