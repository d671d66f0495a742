/*
 * Checks the import of DSL dictionaries at two levels. The first tests hand single body lines and
 * headword lines straight to the dsl functions and compare the HTML, headwords and spellings that
 * come back. The later ones write a whole source into a temporary folder and run ImportDsl, which
 * fills a DictionaryBuilder; most then build and open the result and compare its articles as a
 * reader gets them. The error cases stop at the import and compare the start of the message.
 * Sources come as UTF-8, UTF-16 and Windows-1251, plain or gzipped, and must give the same kind of
 * result.
 */
#include "CompilerTestSupport.h"

#include "compiler/BuildError.h"
#include "compiler/DslImporter.h"
#include "compiler/HtmlText.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace brev {
namespace {

// One body line and the HTML expected for it. For a line that does not start with a margin tag,
// html leaves out the enclosing div, which the test adds itself.
struct BodyCase {
    const char* name;
    const char* dsl;
    const char* html;
};

class DslBody : public ::testing::TestWithParam<BodyCase> { };

TEST_P(DslBody, BecomesHtml)
{
    // Numbers the collapsible sections. Each case starts again from 0, so the first [*] section of
    // a line gets the id more1, as the Secondary case expects.
    int sections = 0;
    const QString dsl = QString::fromUtf8(GetParam().dsl);
    const QString html = QString::fromUtf8(GetParam().html);
    // A line is wrapped in a block unless a margin tag makes it one.
    EXPECT_EQ(dsl::BodyLineToHtml(dsl, u"слово", sections).toStdString(),
        (dsl.startsWith(u"[m") ? html : QStringLiteral("<div>") + html + QStringLiteral("</div>")).toStdString());
}

// The headword given is слово, so "~ное" becomes "словоное". A [c] with no colour, or with one
// that is not accepted, falls back to green. In CrossedTags, [/b] finds [i] still open inside the
// bold and closes both, so the later [/i] has nothing left to close and is dropped. Tags still
// open at the end of the line are closed there, innermost first.
INSTANTIATE_TEST_SUITE_P(Dsl, DslBody,
    ::testing::Values(BodyCase { "Plain", "текст", "текст" },
        BodyCase { "Escapes", "\\[не тег\\] a\\~b \\\\", "[не тег] a~b \\" },
        BodyCase { "HtmlIsEscaped", "a < b & c > d", "a &lt; b &amp; c &gt; d" },
        BodyCase { "Bold", "[b]жирно[/b] и [i]курсив[/i] [u]u[/u]", "<b>жирно</b> и <i>курсив</i> <u>u</u>" },
        BodyCase { "Colour", "[c]зелёный[/c] [c red]красный[/c]",
            "<font color=\"green\">зелёный</font> <font color=\"red\">красный</font>" },
        BodyCase { "ColourCannotInject", "[c red\" onclick=\"x]a[/c]", "<font color=\"green\">a</font>" },
        BodyCase { "Margin", "[m2]отступ[/m]", "<div style=\"margin-left:2em\">отступ</div>" },
        BodyCase { "MarginClosedAtLineEnd", "[m1][b]a", "<div style=\"margin-left:1em\"><b>a</b></div>" },
        BodyCase { "Labels", "[p]ср.[/p] [ex]пример[/ex] [com]примечание[/com]",
            "<i><font color=\"green\">ср.</font></i> <font color=\"#555555\">пример</font> "
            "<font color=\"#808080\">примечание</font>" },
        BodyCase { "Transparent", "[trn]перевод[/trn] [!trs]x[/!trs] [lang id=1]y[/lang]", "перевод x y" },
        BodyCase { "Secondary", "a [*]подробно[/*] b",
            "a <span class=\"line\" onclick=\"pod_cat('more1')\">»</span>"
            "<span id=\"more1\" class=\"zag\" style=\"display:none\"> подробно</span> b" },
        BodyCase { "SubSup", "H[sub]2[/sub]O x[sup]2[/sup]", "H<sub>2</sub>O x<sup>2</sup>" },
        BodyCase { "Ref", "см. [ref]дело[/ref] и <<a & b>> [ref dict=\"x\"]\\[1\\][/ref]",
            "см. <a class=\"ref\" href=\"brev-lookup:дело\">дело</a> и "
            "<a class=\"ref\" href=\"brev-lookup:a%20%26%20b\">a &amp; b</a> "
            "<a class=\"ref\" href=\"brev-lookup:%5B1%5D\">[1]</a>" },
        BodyCase { "Url", "[url]https://example.org/a?b&c[/url]",
            "<a href=\"https://example.org/a?b&amp;c\">https://example.org/a?b&amp;c</a>" },
        BodyCase { "UnsafeUrlIsText", "[url]javascript:alert(1)[/url]", "javascript:alert(1)" },
        BodyCase { "MediaDropped", "звук [s]a.wav[/s] видео [video]b.avi[/video]конец", "звук  видео конец" },
        BodyCase { "Tilde", "~ное", "словоное" }, BodyCase { "Stress", "сл[']о[/']во", "сло\u0301во" },
        BodyCase { "StrayClose", "a[/b]c", "ac" }, BodyCase { "CrossedTags", "[b]a[i]b[/b]c[/i]", "<b>a<i>b</i></b>c" },
        BodyCase { "LoneBracket", "a [ b", "a [ b" }),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that once took quadratic time: closing tags that were never opened behind many open
// ones, and many << without >>. They must come out right, and in linear time (a quadratic pass
// over these lines runs for minutes, past the test's time limit).
TEST(Dsl, PathologicalLinesConvertInLinearTime)
{
    // Large enough that work growing with n * n, here 4 * 10^10 steps, cannot pass unnoticed,
    // while a linear pass stays quick.
    constexpr int n = 200000;
    int sections = 0;
    const QString opens = QStringLiteral("[i]").repeated(n);
    // No [c] is open, so the 200000 closing tags vanish without closing any [i]; the end of the
    // line closes those.
    const QString html = dsl::BodyLineToHtml(opens + QStringLiteral("[/c]").repeated(n), u"w", sections);
    EXPECT_EQ(html,
        QStringLiteral("<div>") + QStringLiteral("<i>").repeated(n) + QStringLiteral("</i>").repeated(n)
            + QStringLiteral("</div>"));
    // With no >> anywhere, the million characters are plain text and are escaped one by one.
    EXPECT_EQ(dsl::BodyLineToHtml(QString(1000000, u'<'), u"w", sections),
        QStringLiteral("<div>") + QStringLiteral("&lt;").repeated(1000000) + QStringLiteral("</div>"));
    // The first << opens the link and the only >> ends it, so the other n - 1 pairs are part of
    // the word looked up.
    EXPECT_EQ(dsl::BodyLineToHtml(QStringLiteral("<<").repeated(n) + QStringLiteral("a>>"), u"w", sections),
        QStringLiteral("<div>") + LookupLink(QStringLiteral("<<").repeated(n - 1) + u'a') + QStringLiteral("</div>"));
    // A bracket that starts no known tag is text, and it must not swallow the real [b] right after
    // it.
    EXPECT_EQ(dsl::BodyLineToHtml(QStringLiteral("[").repeated(n) + QStringLiteral("[b]x"), u"w", sections),
        QStringLiteral("<div>") + QStringLiteral("[").repeated(n) + QStringLiteral("<b>x</b></div>"));
}

TEST(Dsl, HeadwordBracesAreUnsortedParts)
{
    // Braces split what is shown from what is looked up: "по" stays in display, but the headword
    // starts at "бежать".
    const dsl::Headword h = dsl::ParseHeadword(u"{по}бежать");
    EXPECT_EQ(h.headword, QStringLiteral("бежать"));
    EXPECT_EQ(h.display, QStringLiteral("побежать"));
    const dsl::Headword e = dsl::ParseHeadword(u"a\\{b\\} c\\\\");
    EXPECT_EQ(e.headword, QStringLiteral("a{b} c\\"));
}

TEST(Dsl, OptionalPartsMakeEverySpelling)
{
    // The variants are compared as a list, so their order counts as well as their content.
    struct Case {
        const char16_t* line;
        QStringList variants;
    };
    // The fullest spelling comes first, and the first part is the quickest to change: a(b)c(d)
    // gives abcd, then acd without b, abc without d, and ac without both. Five parts would make
    // 2^5 = 32 spellings, so that line gives just the two extremes. An optional part inside braces
    // adds no spelling, since the braces are left out of the headword anyway.
    const Case cases[] = {
        { u"colo(u)r", { "colour", "color" } },
        { u"(по)бежать", { "побежать", "бежать" } },
        { u"a(b)c(d)", { "abcd", "acd", "abc", "ac" } },
        { u"(a)", { "a" } }, // no empty spelling
        { u"x \\(y\\)", { "x (y)" } }, // escaped: text
        { u"open (end", { "open (end" } }, // never closed: text
        { u"{(un)}sorted", { "sorted" } },
        // More parts than make a handful of entries: all of them, and none.
        { u"(a)(b)(c)(d)(e)f", { "abcdef", "f" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(dsl::ParseHeadword(QString::fromUtf16(c.line)).variants, c.variants)
            << QString::fromUtf16(c.line).toStdString();
}

// Older DSL files are Windows-1251 without a mark; @ lines inside a card are entries of their own.
TEST(Dsl, Windows1251SubEntriesAndOptionalParts)
{
    test::BuiltDictionary built;
    const QString path = built.Path(QStringLiteral("old.dsl"));
    QStringEncoder cp1251("Windows-1251");
    // The body line after the bare @ belongs to the card of дом again, not to the sub-entry.
    const QString source = QStringLiteral("#NAME \"Старый\"\n"
                                          "colo(u)r\n"
                                          "\tцвет\n"
                                          "дом\n"
                                          "\t[m1]здание[/m]\n"
                                          "\t@ дом отдыха\n"
                                          "\t[m2]санаторий[/m]\n"
                                          "\t@\n"
                                          "\t[m1]см. [ref]кров[/ref][/m]\n");
    test::WriteBytes(path, cp1251.encode(source));
    DictionaryBuilder builder;
    // The import returns the dictionary's name from the #NAME line, decoded like the rest of the
    // file.
    EXPECT_EQ(ImportDsl(path, builder), QStringLiteral("Старый"));
    built.Build(builder);
    Dictionary& d = *built.dictionary;
    EXPECT_EQ(built.CheckProblems(), QString());
    // Two spellings of colo(u)r, дом, and the sub-entry дом отдыха.
    ASSERT_EQ(d.Count(), 4);
    // The word must lead to an entry, because the result is dereferenced at once. It need not be
    // the whole headword: "дом о" below is enough to reach дом отдыха.
    const auto article = [&](QStringView word) { return d.ReadArticle(*d.FindHeadword(word)); };
    // Neither spelling equals the line as written, so both articles show that line in parentheses
    // after the headword.
    const QString colour = QStringLiteral("<span class=\"zag\"> (colo(u)r)</span><div>цвет</div>");
    EXPECT_EQ(article(u"colour"), QStringLiteral("colour") + colour);
    EXPECT_EQ(article(u"color"), QStringLiteral("color") + colour);
    // The parent article keeps the sub-entry in place, its headword as a bold line followed by its
    // body. The sub-entry's own article, checked below, has only that body.
    EXPECT_EQ(article(u"дом "),
        QStringLiteral("дом")
            + QStringLiteral("<div style=\"margin-left:1em\">здание</div><div><b>дом отдыха</b></div>"
                             "<div style=\"margin-left:2em\">санаторий</div>"
                             "<div style=\"margin-left:1em\">см. <a class=\"ref\" "
                             "href=\"brev-lookup:кров\">кров</a>"
                             "</div>"));
    EXPECT_EQ(article(u"дом о"), QStringLiteral("дом отдыха<div style=\"margin-left:2em\">санаторий</div>"));
    // The summary says how the file was read.
    BuildOptions options;
    // The builder can be written a second time after Build; this output goes to a path of its own
    // and only its notes are looked at.
    EXPECT_EQ(builder.Write(built.Path(QStringLiteral("again")), options).notes,
        QStringList { path + QStringLiteral(" is not UTF-8: read as Windows-1251") });
}

// DSL as Russian explanatory dictionaries write it: comments over several lines, stress marks and
// other tags inside headwords, ~ in later headword lines and @ sub-entries, abbreviations explained
// by NAME_abrv.dsl.
TEST(Dsl, RussianExplanatoryCards)
{
    test::BuiltDictionary built;
    const QString path = built.Path(QStringLiteral("толковый.dsl"));
    // The braces in зам{[']}о{[/']}к hold only the stress tags, so the headword is замок and the
    // accent appears just in the display form. In CO{[sub]}2{[/sub]} the 2 stands outside the
    // braces and remains part of the headword. The ~ in "гаечный ~" stands for ключ, the card's
    // first headword.
    test::WriteBytes(path,
        QStringLiteral("\uFEFF#NAME \"Толковый\"\n"
                       "зам{[']}о{[/']}к\n"
                       "\t[m1][p]м.[/p] Устройство {{многострочный\n"
                       "\tконец}}[/m]\n"
                       "\t[m1][ex]открыть ~[/ex] [p]неизв.[/p][/m]\n"
                       "\t@ висячий ~\n"
                       "\t[m2]на дужке[/m]\n"
                       "ключ\n"
                       "гаечный ~\n"
                       "\t[m1]инструмент, [ref]замок[/ref][/m]\n"
                       "CO{[sub]}2{[/sub]}\n"
                       "\t[m1]газ[/m]\n")
            .toUtf8());
    // Lies beside the dictionary under the matching name, so the import finds it without being
    // told. The labels несов. and нсв share one explanation, whose [i] tags must not end up in the
    // tooltip.
    test::WriteBytes(built.Path(QStringLiteral("толковый_abrv.dsl")),
        QStringLiteral("\uFEFF#NAME \"Сокращения\"\nм.\n\tмужской род\nнесов.\nнсв\n\t[i]несовершенный[/i] вид\n")
            .toUtf8());
    DictionaryBuilder builder;
    ImportDsl(path, builder);
    built.Build(builder);
    Dictionary& d = *built.dictionary;
    EXPECT_EQ(built.CheckProblems(), QString());
    std::vector<QString> headwords;
    for (qint32 i = 0; i < d.Count(); ++i)
        headwords.push_back(d.Headword(i).toString());
    // Entries come in the dictionary's own order and in capitals, not in the order or case of the
    // source. The sub-entry висячий замок is among them.
    EXPECT_EQ(headwords,
        (std::vector<QString> { QStringLiteral("ВИСЯЧИЙ ЗАМОК"), QStringLiteral("ГАЕЧНЫЙ КЛЮЧ"),
            QStringLiteral("ЗАМОК"), QStringLiteral("КЛЮЧ"), QStringLiteral("CO2") }));
    // A lookup may land on a longer headword that merely begins with the word, so the lengths are
    // compared to accept only a full match.
    const auto article = [&](QStringView word) {
        const std::optional<qint32> at = d.FindHeadword(word);
        return at && d.Headword(*at).size() == word.size() ? d.ReadArticle(*at) : QStringLiteral("<none>");
    };
    // The label м. has an explanation and gets a title; неизв. has none and is only coloured. The
    // comment runs over a line break, so the text on both sides of it makes one block, with the
    // space before the comment kept.
    EXPECT_EQ(article(u"ЗАМОК"),
        QStringLiteral("замок<span class=\"zag\"> (замо\u0301к)</span>"
                       "<div style=\"margin-left:1em\"><i><font color=\"green\" title=\"мужской род\">м.</font></i> "
                       "Устройство </div>"
                       "<div style=\"margin-left:1em\"><font color=\"#555555\">открыть замок</font> "
                       "<i><font color=\"green\">неизв.</font></i></div>"
                       "<div><b>висячий замок</b></div><div style=\"margin-left:2em\">на дужке</div>"));
    EXPECT_EQ(article(u"ВИСЯЧИЙ ЗАМОК"), QStringLiteral("висячий замок<div style=\"margin-left:2em\">на дужке</div>"));
    // Both headwords of the card get the same body.
    const QString key = QStringLiteral("<div style=\"margin-left:1em\">инструмент, "
                                       "<a class=\"ref\" href=\"brev-lookup:замок\">замок</a></div>");
    EXPECT_EQ(article(u"ГАЕЧНЫЙ КЛЮЧ"), QStringLiteral("гаечный ключ") + key);
    EXPECT_EQ(article(u"КЛЮЧ"), QStringLiteral("ключ") + key);
    EXPECT_EQ(article(u"CO2"),
        QStringLiteral("CO2<span class=\"zag\"> (CO<sub>2</sub>)</span><div style=\"margin-left:1em\">газ</div>"));

    // --abbrev names the file where it is not beside the dictionary; labels of several headwords.
    const QString elsewhere = built.Path(QStringLiteral("labels.dsl"));
    // Moved away so that the explanations can only come from the path passed to the import.
    QFile::rename(built.Path(QStringLiteral("толковый_abrv.dsl")), elsewhere);
    test::WriteBytes(path, QStringLiteral("\uFEFFвид\n\t[p]нсв[/p] [p]несов.[/p] [p]\\[sic\\][/p]\n").toUtf8());
    DictionaryBuilder again;
    ImportDsl(path, again, elsewhere);
    // A separate folder for the second build, apart from the first dictionary, which is still
    // open.
    test::BuiltDictionary rebuilt;
    rebuilt.Build(again);
    // Both labels must show this same text, free of the [i] tags in the abbreviation file. The
    // third label, [sic], has no explanation and so no title.
    const QString tooltip = QStringLiteral("<i><font color=\"green\" title=\"несовершенный вид\">");
    EXPECT_EQ(rebuilt.dictionary->ReadArticle(0),
        QStringLiteral("вид<div>") + tooltip + QStringLiteral("нсв</font></i> ") + tooltip
            + QStringLiteral("несов.</font></i> <i><font color=\"green\">[sic]</font></i></div>"));
}

// The encoder is not asked for a byte order mark, so the two bytes are put in front by hand.
QByteArray Utf16LeWithMark(const QString& text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
}

// Three cards with four headwords, since дом and жильё share a body. The two-line comment and the
// blank lines between cards must leave no trace, while {{скрыто}} inside a body goes and leaves
// the space before it.
const QString kSource = QStringLiteral("#NAME \"Проба\"\r\n"
                                       "#INDEX_LANGUAGE \"Russian\"\r\n"
                                       "#CONTENTS_LANGUAGE \"Russian\"\r\n"
                                       "\r\n"
                                       "{{ комментарий\r\nв две строки }}\r\n"
                                       "дом\r\n"
                                       "жильё\r\n"
                                       "\t[m1][p]м.[/p] Здание для жизни.[/m]\r\n"
                                       "\t[m2][ex]свой ~[/ex][/m]\r\n"
                                       "\r\n"
                                       "-то\r\n"
                                       "\t[m1]частица {{скрыто}}[/m]\r\n"
                                       "école\r\n"
                                       "\t[m1]школа[/m]\r\n");

TEST(Dsl, BuildsCardsWithSeveralHeadwords)
{
    // The same text in both encodings, each with its mark, must give the same articles.
    for (const bool utf16 : { true, false }) {
        test::BuiltDictionary built;
        const QString path = built.Path(QStringLiteral("probe.dsl"));
        test::WriteBytes(path, utf16 ? Utf16LeWithMark(kSource) : QByteArray("\xEF\xBB\xBF") + kSource.toUtf8());
        DictionaryBuilder builder;
        EXPECT_EQ(ImportDsl(path, builder), QStringLiteral("Проба"));
        built.Build(builder);
        Dictionary& d = *built.dictionary;
        ASSERT_EQ(d.Count(), 4);
        EXPECT_EQ(built.CheckProblems(), QString());
        const QString body = QStringLiteral(
            "<div style=\"margin-left:1em\"><i><font color=\"green\">м.</font></i> Здание для жизни.</div>"
            "<div style=\"margin-left:2em\"><font color=\"#555555\">свой дом</font></div>");
        EXPECT_EQ(d.ReadArticle(*d.FindHeadword(u"дом")), QStringLiteral("дом") + body);
        // Looked up with е, found under ё: the article still shows the spelling of the source.
        EXPECT_EQ(d.ReadArticle(*d.FindHeadword(u"жилье")), QStringLiteral("жильё") + body);
        EXPECT_EQ(
            d.ReadArticle(*d.FindHeadword(u"-то")), QStringLiteral("-то<div style=\"margin-left:1em\">частица </div>"));
        EXPECT_EQ(d.ReadArticle(*d.FindHeadword(u"école")).first(5), QStringLiteral("école"));
    }
}

// A card as long as a dictionary (some are a whole book in one card) comes out whole for each of
// its headwords and its sub-entry, and the cards around it are not disturbed.
TEST(Dsl, ALongCardIsBuiltWhole)
{
    // The short card before the long one, and the one added after the loop, show whether the long
    // card spills into its neighbours.
    QString source = QStringLiteral("дом\n\t[b]короткая[/b]\nколо(у)р\nкруг\n");
    QString body;
    QString sub;
    for (int i = 0; body.size() < (3 << 20); ++i) {
        // Cyrillic and a character outside the BMP, so that the card's UTF-8 is cut mid-character
        // somewhere if it is cut carelessly.
        source += QStringLiteral("\t[m1]%1. [i]слово[/i] 😀 ~[/m]\n").arg(i);
        // The ~ becomes колоур, the first spelling of the card's first headword, and stays so in
        // the articles of колор and круг too.
        const QString line = QStringLiteral("<div style=\"margin-left:1em\">%1. <i>слово</i> 😀 колоур</div>").arg(i);
        body += line;
        if (i == 1000) {
            source += QStringLiteral("\t@ круг-сub\n");
            body += QStringLiteral("<div><b>круг-сub</b></div>");
        } else if (i > 1000 && i <= 2000) {
            sub += line;
            if (i == 2000)
                source += QStringLiteral("\t@\n");
        }
    }
    source += QStringLiteral("язык\n\t[b]после[/b]\n");
    for (const bool utf16 : { true, false }) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
        test::BuiltDictionary built;
        const QString path = built.Path(QStringLiteral("long.dsl"));
        // The UTF-8 form has no mark here, so the encoding has to be recognised from the bytes of
        // the long file.
        test::WriteBytes(path, utf16 ? Utf16LeWithMark(source) : source.toUtf8());
        DictionaryBuilder builder;
        ImportDsl(path, builder);
        built.Build(builder);
        Dictionary& d = *built.dictionary;
        // дом, колоур, колор, круг, круг-сub and язык.
        ASSERT_EQ(d.Count(), 6);
        const auto article = [&](QStringView word) { return d.ReadArticle(*d.FindHeadword(word)); };
        EXPECT_EQ(article(u"дом"), QStringLiteral("дом<div><b>короткая</b></div>"));
        const QString shown = QStringLiteral("<span class=\"zag\"> (коло(у)р)</span>");
        // Compared inside EXPECT_TRUE, so that a failure does not print megabytes of article text.
        EXPECT_TRUE(article(u"колоур") == QStringLiteral("колоур") + shown + body);
        EXPECT_TRUE(article(u"колор") == QStringLiteral("колор") + shown + body);
        EXPECT_TRUE(article(u"круг") == QStringLiteral("круг") + body);
        EXPECT_TRUE(article(u"круг-") == QStringLiteral("круг-сub") + sub);
        EXPECT_EQ(article(u"язык"), QStringLiteral("язык<div><b>после</b></div>"));
        EXPECT_EQ(built.CheckProblems(), QString());
    }
}

TEST(Dsl, CompressedSourceIsRead)
{
    test::BuiltDictionary built;
    const QString path = built.Path(QStringLiteral("probe.dsl.dz"));
    // UTF-16 inside gzip: the mark can only be seen after inflating. Nothing is built here; the
    // count of entries in the builder is enough to show that the cards were read.
    test::WriteBytes(path, test::Gzip(Utf16LeWithMark(kSource)));
    DictionaryBuilder builder;
    ImportDsl(path, builder);
    EXPECT_EQ(builder.Count(), 4);
}

// A source that must be refused. The message is what follows the path, and it may be just the
// beginning; a null text stands for the long-line source that the test makes itself.
struct BadDsl {
    const char* name;
    const char* text;
    const char* message;
    // UTF-8 unless a case gives its own mark.
    const char* mark = "\xEF\xBB\xBF";
};

class DslErrors : public ::testing::TestWithParam<BadDsl> { };

// Plain and compressed alike.
TEST_P(DslErrors, NameTheFileAndLine)
{
    for (const bool compressed : { false, true }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(compressed ? QStringLiteral("bad.dsl.dz") : QStringLiteral("bad.dsl"));
        const QByteArray text = QByteArray(GetParam().mark)
            + (GetParam().text ? QByteArray(GetParam().text) : "a\n\tb\n" + QByteArray((1 << 20) + 1, 'x') + "\n\tc\n");
        test::WriteBytes(path, compressed ? test::Gzip(text) : text);
        DictionaryBuilder builder;
        BuildOptions strict;
        strict.strict = true;
        // Set before the import, because the import itself is the step that has to raise the
        // error; nothing is built afterwards.
        builder.SetOptions(strict);
        try {
            ImportDsl(path, builder);
            // Reached only if the import raised nothing. It records the failure and lets the loop
            // go on to the compressed form.
            ADD_FAILURE() << "accepted";
        } catch (const BuildError& e) {
            // Compares the start only, since a message may say more after the expected part. The
            // path is that of the file given, also when it is compressed.
            EXPECT_TRUE(e.Message().startsWith(path + QString::fromUtf8(GetParam().message)))
                << e.Message().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Dsl, DslErrors,
    ::testing::Values(BadDsl { "BodyFirst", "#NAME \"x\"\n\tтело\n", ":2: a body line before any headword" },
        BadDsl { "NoBody", "слово\n\tтело\nпусто\n", ":3: the card of \"пусто\" has no body lines" },
        BadDsl { "OpenComment", "слово\n\t{{ без конца\n", ":2: {{ comment is not closed" },
        BadDsl { "BadUtf8", "слово\n\t\xFF\n", ":2: not valid UTF-8" },
        BadDsl { "LongHeadwordLine", nullptr, ":3: a headword line longer than 1 MiB" },
        BadDsl { "BadHeadword", "а\n\tб\nx\xE2\x80\xB0y\n\tz\n", ":3: headword \"x\u2030y\" contains U+2030" },
        BadDsl {
            "OddUtf16", "a\0\n\0\t\0b\0\n", ": UTF-16 text with an odd number of bytes (truncated?)", "\xFF\xFE" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace brev
