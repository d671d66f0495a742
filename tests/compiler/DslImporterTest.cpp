#include "CompilerTestSupport.h"

#include "compiler/BuildError.h"
#include "compiler/DslImporter.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace brev {
namespace {

struct BodyCase {
    const char* name;
    const char* dsl;
    const char* html;
};

class DslBody : public ::testing::TestWithParam<BodyCase> { };

TEST_P(DslBody, BecomesHtml)
{
    int sections = 0;
    const QString dsl = QString::fromUtf8(GetParam().dsl);
    const QString html = QString::fromUtf8(GetParam().html);
    // A line is wrapped in a block unless a margin tag makes it one.
    EXPECT_EQ(dsl::BodyLineToHtml(dsl, u"слово", sections),
        dsl.startsWith(u"[m") ? html : QStringLiteral("<div>") + html + QStringLiteral("</div>"));
}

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
        BodyCase { "Ref", "см. [ref]дело[/ref] и <<речь>>", "см. <u>дело</u> и <u>речь</u>" },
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
    constexpr int n = 200000;
    int sections = 0;
    const QString opens = QStringLiteral("[i]").repeated(n);
    const QString html = dsl::BodyLineToHtml(opens + QStringLiteral("[/c]").repeated(n), u"w", sections);
    EXPECT_EQ(html,
        QStringLiteral("<div>") + QStringLiteral("<i>").repeated(n) + QStringLiteral("</i>").repeated(n)
            + QStringLiteral("</div>"));
    EXPECT_EQ(dsl::BodyLineToHtml(QString(1000000, u'<'), u"w", sections),
        QStringLiteral("<div>") + QStringLiteral("&lt;").repeated(1000000) + QStringLiteral("</div>"));
    EXPECT_EQ(dsl::BodyLineToHtml(QStringLiteral("<<").repeated(n) + QStringLiteral("a>>"), u"w", sections),
        QStringLiteral("<div><u>") + QStringLiteral("&lt;&lt;").repeated(n - 1) + QStringLiteral("a</u></div>"));
    EXPECT_EQ(dsl::BodyLineToHtml(QStringLiteral("[").repeated(n) + QStringLiteral("[b]x"), u"w", sections),
        QStringLiteral("<div>") + QStringLiteral("[").repeated(n) + QStringLiteral("<b>x</b></div>"));
}

TEST(Dsl, HeadwordBracesAreUnsortedParts)
{
    const dsl::Headword h = dsl::ParseHeadword(u"{по}бежать");
    EXPECT_EQ(h.headword, QStringLiteral("бежать"));
    EXPECT_EQ(h.display, QStringLiteral("побежать"));
    const dsl::Headword e = dsl::ParseHeadword(u"a\\{b\\} c\\\\");
    EXPECT_EQ(e.headword, QStringLiteral("a{b} c\\"));
}

QByteArray Utf16LeWithMark(const QString& text)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
}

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
        EXPECT_EQ(d.ReadArticle(*d.FindHeadword(u"жилье")), QStringLiteral("жильё") + body);
        EXPECT_EQ(
            d.ReadArticle(*d.FindHeadword(u"-то")), QStringLiteral("-то<div style=\"margin-left:1em\">частица </div>"));
        EXPECT_EQ(d.ReadArticle(*d.FindHeadword(u"école")).first(5), QStringLiteral("école"));
    }
}

TEST(Dsl, CompressedSourceIsRead)
{
    test::BuiltDictionary built;
    const QString path = built.Path(QStringLiteral("probe.dsl.dz"));
    test::WriteBytes(path, test::Gzip(Utf16LeWithMark(kSource)));
    DictionaryBuilder builder;
    ImportDsl(path, builder);
    EXPECT_EQ(builder.Count(), 4);
}

struct BadDsl {
    const char* name;
    const char* text;
    const char* message;
};

class DslErrors : public ::testing::TestWithParam<BadDsl> { };

TEST_P(DslErrors, NameTheFileAndLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.dsl"));
    const QByteArray text
        = GetParam().text ? QByteArray(GetParam().text) : "a\n\tb\n" + QByteArray((1 << 20) + 1, 'x') + "\n\tc\n";
    test::WriteBytes(path, QByteArray("\xEF\xBB\xBF") + text);
    DictionaryBuilder builder;
    BuildOptions strict;
    strict.strict = true;
    builder.SetOptions(strict);
    try {
        ImportDsl(path, builder);
        FAIL() << "accepted";
    } catch (const BuildError& e) {
        EXPECT_TRUE(e.Message().startsWith(path + QString::fromUtf8(GetParam().message))) << e.Message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Dsl, DslErrors,
    ::testing::Values(BadDsl { "BodyFirst", "#NAME \"x\"\n\tтело\n", ":2: a body line before any headword" },
        BadDsl { "NoBody", "слово\n\tтело\nпусто\n", ":3: the card of \"пусто\" has no body lines" },
        BadDsl { "OpenComment", "слово\n\t{{ без конца\n", ":2: {{ comment is not closed" },
        BadDsl { "BadUtf8", "слово\n\t\xFF\n", ":2: not valid UTF-8" },
        BadDsl { "LongHeadwordLine", nullptr, ":3: a headword line longer than 1 MiB" },
        BadDsl { "BadHeadword", "а\n\tб\nx\xE2\x80\xB0y\n\tz\n", ":3: headword \"x\u2030y\" contains U+2030" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace brev
