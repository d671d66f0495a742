#include "CompilerTestSupport.h"

#include "compiler/BuildError.h"
#include "compiler/DictdImporter.h"
#include "compiler/DslImporter.h"
#include "compiler/HtmlText.h"
#include "compiler/InputFile.h"
#include "compiler/InputStream.h"
#include "compiler/StarDictImporter.h"
#include "compiler/TsvImporter.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

namespace brev {
namespace {

using test::BuiltDictionary;

QString ArticleOf(Dictionary& d, QStringView word)
{
    const std::optional<qint32> i = d.FindHeadword(word);
    return i ? d.ReadArticle(*i) : QStringLiteral("<none>");
}

using test::BuildErrorOf;

// The error a strict TSV import of the bytes raises, the file written plain or gzipped.
QString StrictTsvError(const QString& path, const QByteArray& bytes, bool compressed)
{
    test::WriteBytes(path, compressed ? test::Gzip(bytes) : bytes);
    return BuildErrorOf([&] {
        DictionaryBuilder builder;
        BuildOptions strict;
        strict.strict = true;
        builder.SetOptions(strict);
        ImportTsv(path, builder);
    });
}

// TSV

TEST(Tsv, CardsComeBackWithTheirEscapes)
{
    BuiltDictionary built;
    const QString path = built.Path(QStringLiteral("in.tsv"));
    test::WriteBytes(path,
        QStringLiteral("\uFEFFслово\t<i>ср.</i>\\nединица\\tречи \\\\ \\x\r\n"
                       "\r\n"
                       "  ёж \tзверь\n"
                       "-то\tчастица")
            .toUtf8());
    DictionaryBuilder builder;
    ImportTsv(path, builder);
    built.Build(builder);
    Dictionary& d = *built.dictionary;
    ASSERT_EQ(d.Count(), 3);
    EXPECT_EQ(ArticleOf(d, u"слово"), QStringLiteral("слово <i>ср.</i><br>единица\tречи \\ \\x"));
    EXPECT_EQ(ArticleOf(d, u"ЕЖ"), QStringLiteral("ёж зверь"));
    EXPECT_EQ(ArticleOf(d, u"-т"), QStringLiteral("-то частица"));
    EXPECT_EQ(built.CheckProblems(), QString());
}

// Plain and compressed alike.
TEST(Tsv, ErrorsNameTheLine)
{
    for (const bool compressed : { false, true }) {
        SCOPED_TRACE(compressed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.tsv"));
        const auto run = [&](const QByteArray& bytes) { return StrictTsvError(path, bytes, compressed); };
        EXPECT_EQ(run("a\tb\n\nno tab here\n"), path + QStringLiteral(":3: no tab between headword and article"));
        EXPECT_EQ(run("a\tb\nc\t\xC3\n"), path + QStringLiteral(":2: not valid UTF-8"));
        EXPECT_TRUE(run("a\tb\n\tno headword\n").startsWith(path + QStringLiteral(":2: empty headword")));
        EXPECT_TRUE(run("a\tb\nx\x01y\tz\n").startsWith(path + QStringLiteral(":2: headword")));
        EXPECT_TRUE(run("a\tb\nx\tz\\0\n").contains(QStringLiteral("<no error>")));
        EXPECT_TRUE(BuildErrorOf([&] {
            DictionaryBuilder builder;
            ImportTsv(dir.filePath(QStringLiteral("missing.tsv")), builder);
        }).startsWith(dir.filePath(QStringLiteral("missing.tsv")) + QStringLiteral(": cannot open")));
    }
}

// The articles are decoded from the input's bytes only when they are written: every kind of
// sequence and escape, at the start, middle and end of runs, must come back as it went in.
TEST(Tsv, ArticlesOfEveryKindOfTextComeBack)
{
    struct Case {
        const char16_t* head;
        const char16_t* body; // as the file spells it
        const char16_t* article;
    };
    const Case cases[] = {
        { u"ascii", u"plain text longer than eight bytes", u"ascii plain text longer than eight bytes" },
        { u"escapes", u"\\nabcdefgh\\tabcdefgh\\\\abcdefgh\\", u"escapes <br>abcdefgh\tabcdefgh\\abcdefgh\\" },
        { u"кириллица", u"длинное толкование\\nбез латиницы", u"кириллица длинное толкование<br>без латиницы" },
        { u"смесь", u"а1б22в333г4444д55555е", u"смесь а1б22в333г4444д55555е" },
        { u"знаки", u"‰ € ─ ℃, and \\\\n stays", u"знаки ‰ € ─ ℃, and \\n stays" },
        { u"𝔘𝔫𝔦", u"😀x😀\\t😀", u"𝔘𝔫𝔦 😀x😀\t😀" },
        { u"пусто", u"", u"пусто " },
    };
    BuiltDictionary built;
    const QString path = built.Path(QStringLiteral("in.tsv"));
    QByteArray tsv;
    for (const Case& c : cases)
        tsv += QString::fromUtf16(c.head).toUtf8() + '\t' + QString::fromUtf16(c.body).toUtf8() + '\n';
    // Lines of nothing but white space, ASCII or not, are skipped.
    tsv += "\t \r\n" + QStringLiteral("\u00A0\u3000").toUtf8() + "\n";
    test::WriteBytes(path, tsv);
    DictionaryBuilder builder;
    ImportTsv(path, builder);
    built.Build(builder);
    ASSERT_EQ(built.dictionary->Count(), qint32(std::size(cases)));
    for (const Case& c : cases)
        EXPECT_EQ(ArticleOf(*built.dictionary, QString::fromUtf16(c.head)), QString::fromUtf16(c.article))
            << QString::fromUtf16(c.head).toStdString();
    EXPECT_EQ(built.CheckProblems(), QString());
}

TEST(Tsv, TextThatIsNotUtf8IsNamedBeforeOtherFaults)
{
    for (const bool compressed : { false, true }) {
        SCOPED_TRACE(compressed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("in.tsv"));
        const auto run = [&](const QByteArray& bytes) { return StrictTsvError(path, bytes, compressed); };
        // The whole file is judged as UTF-8 before its lines are.
        EXPECT_EQ(run("no tab\na\t\xC3\n"), path + QStringLiteral(":2: not valid UTF-8"));
        EXPECT_EQ(run("\tb\nc\td\n\n\xFF\tb\n"), path + QStringLiteral(":4: not valid UTF-8"));
        // An overlong space or a cut sequence is no blank line.
        EXPECT_EQ(run("a\tb\n\xE0\x80\xA0\n"), path + QStringLiteral(":2: not valid UTF-8"));
        EXPECT_EQ(run("a\tb\n\xC2 \n"), path + QStringLiteral(":2: not valid UTF-8"));
        EXPECT_EQ(run("a\tb\n \xE3\x80\n"), path + QStringLiteral(":2: not valid UTF-8"));
        EXPECT_EQ(run("a\tb\n\xED\xA0\x80\tsurrogate\n"), path + QStringLiteral(":2: not valid UTF-8"));
        EXPECT_TRUE(run(QByteArray("a\tb\nc\tzero \0 byte\n", 18))
                        .startsWith(path + QStringLiteral(":2: the article of \"c\" contains U+0000")));
        // Far past the first fault, behind a mark.
        EXPECT_EQ(run("\xEF\xBB\xBFno tab\n" + QByteArray(3 << 20, 'a').replace("aaaa", "a\tb\n") + "\xC3\n"),
            path + QStringLiteral(":%1: not valid UTF-8").arg(2 + (3 << 20) / 4));
    }
}

TEST(Tsv, CompressedInputAndAnEmptyFile)
{
    BuiltDictionary built;
    const QString path = built.Path(QStringLiteral("in.tsv.gz"));
    test::WriteBytes(path, test::Gzip(QStringLiteral("ёж\tзверь\\nколючий\n").toUtf8()));
    DictionaryBuilder builder;
    ImportTsv(path, builder);
    const QString empty = built.Path(QStringLiteral("empty.tsv"));
    test::WriteBytes(empty, {});
    ImportTsv(empty, builder);
    built.Build(builder);
    ASSERT_EQ(built.dictionary->Count(), 1);
    EXPECT_EQ(ArticleOf(*built.dictionary, u"ЕЖ"), QStringLiteral("ёж зверь<br>колючий"));
}

// The articles are read from the input file itself when they are written; a file changed in the
// meantime must stop the build rather than put other text or wrong offsets into the dictionary.
TEST(Tsv, AnInputChangedBeforeTheWriteStopsTheBuild)
{
    BuiltDictionary built;
    const QString path = built.Path(QStringLiteral("in.tsv"));
    test::WriteBytes(path, QStringLiteral("кот\tзверь\n").toUtf8());
    DictionaryBuilder builder;
    ImportTsv(path, builder);
    {
        QFile file(path); // same size, other text, written in place
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(7);
        file.write("abcdefghij");
    }
    EXPECT_EQ(BuildErrorOf([&] { built.Build(builder); }),
        path + QStringLiteral(": the file changed while the dictionary was built"));
    EXPECT_FALSE(QFileInfo::exists(built.Path(QStringLiteral("brev/brev.uvs"))));
}

// A mapped input cut short under the builder: the pages past the new end read as zeros, and the
// build stops naming the cause, wherever it notices.
TEST(Tsv, AnInputCutShortUnderTheBuildIsAnErrorNotACrash)
{
    QByteArray cards;
    for (int i = 0; i < 2000; ++i)
        cards += QStringLiteral("слово%1\tзначение, довольно длинное, чтобы занять страницы\n").arg(i).toUtf8();
    struct Case {
        const char* name;
        bool cutBeforeImport; // else between the import and the write
    };
    for (const Case c : { Case { "while read", true }, Case { "before the write", false } }) {
        SCOPED_TRACE(c.name);
        BuiltDictionary built;
        const QString path = built.Path(QStringLiteral("in.tsv"));
        test::WriteBytes(path, cards);
        DictionaryBuilder builder;
        const QString error = BuildErrorOf([&] {
            if (c.cutBeforeImport) {
                // The mapping is made, then the file shrinks before the first byte is read.
                auto input = std::make_unique<InputBytes>(path);
                ASSERT_TRUE(QFile::resize(path, 4096));
                volatile char sink = 0;
                for (const char b : input->Bytes())
                    sink = char(sink ^ b);
                input->CheckIntact();
                return;
            }
            ImportTsv(path, builder);
            ASSERT_TRUE(QFile::resize(path, 4096));
            built.Build(builder);
        });
        EXPECT_EQ(
            error.toStdString(), (path + QStringLiteral(": the file was cut short while it was read")).toStdString());
        EXPECT_FALSE(QFileInfo::exists(built.Path(QStringLiteral("brev"))));
    }
}

// A file of zeros (sparse, so it costs no disk) in place of any input, and lines past the limits:
// each is refused naming the file and the line, after reading no more than the limit.
TEST(InputLimits, OverlongLinesAreRefusedNamingTheLine)
{
    QTemporaryDir dir;
    const QString zeros = dir.filePath(QStringLiteral("zeros"));
    {
        QFile f(zeros);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(qint64(100) << 20));
    }
    const auto tsv = [&] {
        DictionaryBuilder builder;
        ImportTsv(zeros, builder);
    };
    EXPECT_EQ(BuildErrorOf(tsv), zeros + QStringLiteral(":1: a line longer than 64 MiB"));
    const auto dsl = [&] {
        DictionaryBuilder builder;
        ImportDsl(zeros, builder);
    };
    EXPECT_EQ(BuildErrorOf(dsl), zeros + QStringLiteral(":1: a line longer than 64 MiB"));

    const QString longHead = dir.filePath(QStringLiteral("head.tsv"));
    test::WriteBytes(longHead, "a\tb\n" + QByteArray((1 << 20) + 1, 'x') + "\tbody\n");
    EXPECT_EQ(BuildErrorOf([&] {
        DictionaryBuilder builder;
        ImportTsv(longHead, builder);
    }),
        longHead + QStringLiteral(":2: a headword longer than 1 MiB"));

    const QString index = dir.filePath(QStringLiteral("long.index"));
    test::WriteBytes(index, "a\tA\tB\n" + QByteArray((1 << 20) + 1, 'x'));
    test::WriteBytes(dir.filePath(QStringLiteral("long.dict")), "a");
    EXPECT_EQ(BuildErrorOf([&] {
        DictionaryBuilder builder;
        ImportDictd(index, builder);
    }),
        index + QStringLiteral(":2: a line longer than 1 MiB"));
}

// Compressed input

// Every reader of compressed input: a small file read whole, a stream, and the bytes of a large
// one inflated into a temporary file.
TEST(InputFile, GzipIsInflatedAndDamageIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dict.dz"));
    QByteArray text;
    for (int i = 0; i < 200000; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    const QByteArray packed = test::Gzip(text);
    struct Reader {
        const char* name;
        std::function<QByteArray(qint64 limit)> read;
        const char* pastTheLimit;
    };
    const char* inflatesPast = ": compressed data inflates to more than %1 bytes, the limit for one input";
    const Reader readers[] = {
        { "whole", [&](qint64 limit) { return ReadInputFile(path, qsizetype(limit)); },
            ": larger than %1 bytes, more than such a file holds" },
        { "stream",
            [&](qint64 limit) {
                InputStream input(path, limit);
                QByteArray all;
                char piece[10000];
                qsizetype got;
                do {
                    got = input.Read(piece, sizeof piece);
                    all.append(piece, got);
                } while (got == sizeof piece);
                // Again from the start, as the readers that look twice do.
                input.Rewind();
                EXPECT_EQ(input.Read(piece, 5), 5);
                EXPECT_EQ(QByteArrayView(piece, 5), QByteArrayView("line "));
                return all;
            },
            inflatesPast },
        { "mapped", [&](qint64 limit) { return InputBytes(path, limit).Bytes().toByteArray(); }, inflatesPast },
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const auto read = [&](qint64 limit = qint64(1) << 30) { return reader.read(limit); };
        test::WriteBytes(path, packed);
        EXPECT_EQ(read(), text);

        // Members one after another; bytes after the last are ignored.
        test::WriteBytes(path, packed + test::Gzip("more") + "trailing bytes");
        EXPECT_EQ(read(), text + "more");
        // Up to the limit, and not a byte past it.
        EXPECT_EQ(read(text.size() + 4), text + "more");
        EXPECT_EQ(BuildErrorOf([&] { read(text.size() + 3); }),
            path + QString::fromLatin1(reader.pastTheLimit).arg(text.size() + 3));

        test::WriteBytes(path, packed.first(packed.size() / 2));
        EXPECT_EQ(BuildErrorOf([&] { read(); }), path + QStringLiteral(": compressed data is truncated"));
        test::WriteBytes(path, packed.first(12));
        EXPECT_EQ(BuildErrorOf([&] { read(); }), path + QStringLiteral(": compressed data is truncated"));

        QByteArray corrupt = packed;
        for (qsizetype i = 20; i < 60; ++i)
            corrupt[i] = char(0xFF);
        test::WriteBytes(path, corrupt);
        EXPECT_TRUE(BuildErrorOf([&] { read(); }).startsWith(path + QStringLiteral(": compressed data is corrupt")));
    }
}

// StarDict

struct StarWord {
    QByteArray word;
    QByteArray data;
};

// Writes NAME.ifo, NAME.idx and NAME.dict (or .dict.dz) and, with synonyms, NAME.syn.
QString WriteStarDict(const QString& folder, const std::vector<StarWord>& words, const QByteArray& types,
    bool offsets64, bool compressed, const std::vector<std::pair<QByteArray, quint32>>& synonyms = {})
{
    const QString base = folder + QStringLiteral("/probe");
    QByteArray idx;
    QByteArray dict;
    for (const StarWord& w : words) {
        idx += w.word + '\0';
        char number[8];
        if (offsets64) {
            qToBigEndian<quint64>(quint64(dict.size()), number);
            idx.append(number, 8);
        } else {
            qToBigEndian<quint32>(quint32(dict.size()), number);
            idx.append(number, 4);
        }
        qToBigEndian<quint32>(quint32(w.data.size()), number);
        idx.append(number, 4);
        dict += w.data;
    }
    QByteArray ifo = "StarDict's dict ifo file\nversion=3.0.0\nbookname=Проба\nwordcount="
        + QByteArray::number(words.size()) + "\nidxfilesize=" + QByteArray::number(idx.size()) + "\n";
    if (offsets64)
        ifo += "idxoffsetbits=64\n";
    if (!types.isEmpty())
        ifo += "sametypesequence=" + types + "\n";
    test::WriteBytes(base + QStringLiteral(".ifo"), ifo);
    test::WriteBytes(base + QStringLiteral(".idx"), idx);
    if (compressed)
        test::WriteBytes(base + QStringLiteral(".dict.dz"), test::Gzip(dict));
    else
        test::WriteBytes(base + QStringLiteral(".dict"), dict);
    if (!synonyms.empty()) {
        QByteArray syn;
        for (const auto& [word, target] : synonyms) {
            syn += word + '\0';
            char number[4];
            qToBigEndian<quint32>(target, number);
            syn.append(number, 4);
        }
        test::WriteBytes(base + QStringLiteral(".syn"), syn);
    }
    return base + QStringLiteral(".ifo");
}

TEST(StarDict, PlainTextWithSynonyms32BitCompressed)
{
    BuiltDictionary built;
    const QString ifo
        = WriteStarDict(built.dir.path(), { { "кот", "домашний зверь\n<мяу> & мур" }, { "Dog", "собака" } }, "m", false,
            true, { { "котик", 0 }, { "пёс", 1 } });
    DictionaryBuilder builder;
    EXPECT_EQ(ImportStarDict(ifo, builder), QStringLiteral("Проба"));
    built.Build(builder);
    Dictionary& d = *built.dictionary;
    ASSERT_EQ(d.Count(), 4);
    EXPECT_EQ(built.CheckProblems(), QString());
    const QString cat = QStringLiteral("<br>домашний зверь<br>&lt;мяу&gt; &amp; мур");
    EXPECT_EQ(ArticleOf(d, u"кот"), QStringLiteral("кот") + cat);
    EXPECT_EQ(ArticleOf(d, u"котик"), QStringLiteral("котик") + cat);
    EXPECT_EQ(ArticleOf(d, u"пес"), QStringLiteral("пёс<br>собака"));
    EXPECT_EQ(ArticleOf(d, u"dog"), QStringLiteral("Dog<br>собака"));
}

TEST(StarDict, PangoMarkupBecomesHtml)
{
    struct Case {
        const char16_t* pango;
        const char16_t* html;
    };
    const Case cases[] = {
        { u"line\nbreak\r\nand\rmore", u"line<br>break<br>and<br>more" },
        { u"<b>b</b> <i>i</i> <u>u</u> <s>s</s> <big>B</big> <small>S</small> <tt>t</tt> x<sub>2</sub>",
            u"<b>b</b> <i>i</i> <u>u</u> <s>s</s> <big>B</big> <small>S</small> <tt>t</tt> x<sub>2</sub>" },
        { u"<span foreground=\"#A52A2A\" weight='bold'>r</span>",
            u"<span style=\"color:#A52A2A;font-weight:bold\">r</span>" },
        { u"<span background='yellow' style='italic' size='x-large' underline='single'>a</span>",
            u"<span "
            u"style=\"background-color:yellow;font-style:italic;font-size:x-large;text-decoration:underline\">"
            u"a</span>" },
        { u"<span size='12288'>a</span>", u"<span style=\"font-size:12pt\">a</span>" },
        // Values that could break out of the style, and unknown attributes, are left out.
        { u"<span foreground='red;background:url(x)' font_family='Serif'>a</span>", u"<span>a</span>" },
        { u"<span foreground='red\" onclick=\"x'>a</span>", u"<span>a</span>" },
        // Other tags, and '<' that opens no tag, are text; entities stay, a lone & is escaped.
        { u"<script>x</script> a < b &amp; c & d &#233;",
            u"&lt;script&gt;x&lt;/script&gt; a &lt; b &amp; c &amp; d &#233;" },
        { u"<a href='x'>l</a>", u"&lt;a href='x'&gt;l&lt;/a&gt;" },
        // Tags left open close at the end; a stray closing tag closes nothing.
        { u"<b>a<i>b</b>c</i></u>", u"<b>a<i>b</i></b>c" },
        { u"<span color='blue'>open", u"<span style=\"color:blue\">open</span>" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PangoToHtml(QString::fromUtf16(c.pango)), QString::fromUtf16(c.html))
            << QString::fromUtf16(c.pango).toStdString();
}

// Plain articles keep their line breaks and indentation; one that opens with its own headword's
// line shows it once, with the spelling of the text; a synonym shows the whole text.
TEST(StarDict, PlainArticlesShowTheirHeadwordOnceAndKeepTheirLayout)
{
    BuiltDictionary built;
    // Without a type sequence each field carries its type: m for the first word, g for the second.
    DictionaryBuilder builder;
    const QString typed = WriteStarDict(built.dir.path(),
        { { "book", QByteArray("m") + "Book\n  1) книга\n\tа) том" + '\0' },
            { "cat", QByteArray("g") + "<span foreground='red'>кот</span>\nмяу" + '\0' } },
        "", false, false, { { "books", 0 } });
    ImportStarDict(typed, builder);
    built.Build(builder);
    Dictionary& d = *built.dictionary;
    EXPECT_EQ(ArticleOf(d, u"book"), QStringLiteral("Book<br>\u00A0\u00A01) книга<br>\u00A0\u00A0\u00A0\u00A0а) том"));
    EXPECT_EQ(ArticleOf(d, u"books"),
        QStringLiteral("books<br>Book<br>\u00A0\u00A01) книга<br>\u00A0\u00A0\u00A0\u00A0а) том"));
    EXPECT_EQ(ArticleOf(d, u"cat"), QStringLiteral("cat<br><span style=\"color:red\">кот</span><br>мяу"));
    EXPECT_EQ(built.CheckProblems(), QString());
}

TEST(StarDict, TypedFields64BitOffsets)
{
    BuiltDictionary built;
    QByteArray data1 = QByteArray("h<b>жирный</b>") + '\0' + "m2 < 3" + '\0' + 'W';
    char size[4];
    qToBigEndian<quint32>(3, size);
    data1 += QByteArray(size, 4) + "abc"; // a sound field, skipped
    const QString ifo
        = WriteStarDict(built.dir.path(), { { "one", data1 }, { "two", QByteArray("tfoʊ") + '\0' } }, "", true, false);
    DictionaryBuilder builder;
    ImportStarDict(ifo, builder);
    built.Build(builder);
    Dictionary& d = *built.dictionary;
    EXPECT_EQ(ArticleOf(d, u"one"), QStringLiteral("one<br><b>жирный</b><br>2 &lt; 3"));
    EXPECT_EQ(ArticleOf(d, u"two"), QStringLiteral("two<br>foʊ"));
}

TEST(StarDict, SameTypeSequenceSplitsFields)
{
    BuiltDictionary built;
    const QString ifo
        = WriteStarDict(built.dir.path(), { { "x", QByteArray("ks") + '\0' + "<i>икс</i>" } }, "th", false, false);
    DictionaryBuilder builder;
    ImportStarDict(ifo, builder);
    built.Build(builder);
    EXPECT_EQ(ArticleOf(*built.dictionary, u"x"), QStringLiteral("x<br>ks<br><i>икс</i>"));
}

TEST(StarDict, DamagedFilesAreNamed)
{
    QTemporaryDir dir;
    const QString ifo
        = WriteStarDict(dir.path(), { { "a", "один" }, { "b", "два" } }, "m", false, false, { { "c", 5 } });
    const QString base = dir.filePath(QStringLiteral("probe"));
    const auto run = [&] {
        return BuildErrorOf([&] {
            DictionaryBuilder builder;
            ImportStarDict(ifo, builder);
        });
    };
    EXPECT_EQ(run(), base + QStringLiteral(".syn: card 1 (c): points to entry 5 of 2"));

    QByteArray idx = test::ReadBytes(base + QStringLiteral(".idx"));
    test::WriteBytes(base + QStringLiteral(".idx"), idx.first(idx.size() - 2));
    EXPECT_EQ(run(), base + QStringLiteral(".idx: entry 2: the index ends inside an entry"));

    qToBigEndian<quint32>(1000, idx.data() + 2 + 4); // the size of entry 1
    test::WriteBytes(base + QStringLiteral(".idx"), idx);
    EXPECT_TRUE(run().startsWith(base + QStringLiteral(".idx: entry 1 (a): its article lies past the end of")));

    QFile::remove(base + QStringLiteral(".dict"));
    EXPECT_EQ(run(), base + QStringLiteral(".dict: not found"));
    test::WriteBytes(ifo, "not an ifo\n");
    EXPECT_EQ(run(), ifo + QStringLiteral(":1: not a StarDict .ifo file"));
}

// An input that would pass the article file's ceiling is refused at the entry that passes it,
// named by its line in the input, before the rest is read.
TEST(Tsv, OffsetsPastTheLimitAreRefusedAtTheirInputLine)
{
    BuiltDictionary built;
    const QString path = built.Path(QStringLiteral("big.tsv"));
    QByteArray tsv;
    for (int i = 0; i < 100; ++i)
        tsv += "яблоко" + QByteArray::number(100 - i) + '\t' + QByteArray(100, 'x') + '\n';
    test::WriteBytes(path, tsv);
    BuildOptions options;
    options.maxEndOffset = 1000; // each entry takes about 2 * (9 + 1 + 100) + 2 bytes: the fifth passes it
    DictionaryBuilder builder;
    builder.SetOptions(options);
    EXPECT_EQ(BuildErrorOf([&] { ImportTsv(path, builder); }),
        path
            + QStringLiteral(
                ":5: the article file would pass 1000 bytes, the most that 32-bit end offsets can address"));
}

// dictd

QByteArray DictdNumber(qint64 value)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    do {
        out.prepend(digits[value % 64]);
        value /= 64;
    } while (value > 0);
    return out;
}

TEST(Dictd, NumbersAreBase64)
{
    EXPECT_EQ(DecodeDictdNumber(u"A"), 0);
    EXPECT_EQ(DecodeDictdNumber(u"BA"), 64);
    EXPECT_EQ(DecodeDictdNumber(u"//"), 4095);
    EXPECT_EQ(DecodeDictdNumber(u"G30"), 6 * 4096 + 55 * 64 + 52);
    EXPECT_EQ(DecodeDictdNumber(u""), -1);
    EXPECT_EQ(DecodeDictdNumber(u"A=B"), -1);
    EXPECT_EQ(DecodeDictdNumber(u"H//////////"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(DecodeDictdNumber(u"I//////////"), -2); // a number, but past 63 bits
    EXPECT_EQ(DecodeDictdNumber(u"////////////"), -2);
}

// Writes NAME.index and NAME.dict(.dz) from (headword, definition) pairs.
QString WriteDictd(
    const QString& folder, const std::vector<std::pair<QByteArray, QByteArray>>& entries, bool compressed)
{
    const QString base = folder + QStringLiteral("/probe");
    QByteArray index;
    QByteArray dict;
    for (const auto& [word, definition] : entries) {
        index += word + '\t' + DictdNumber(dict.size()) + '\t' + DictdNumber(definition.size()) + '\n';
        dict += definition;
    }
    test::WriteBytes(base + QStringLiteral(".index"), index);
    test::WriteBytes(base + (compressed ? QStringLiteral(".dict.dz") : QStringLiteral(".dict")),
        compressed ? test::Gzip(dict) : dict);
    return base + QStringLiteral(".index");
}

TEST(Dictd, DefinitionsAndTheirSpelling)
{
    for (const bool compressed : { false, true }) {
        BuiltDictionary built;
        const QString index = WriteDictd(built.dir.path(),
            { { "00-database-info", "about" }, { "00databaseshort", "short" }, { "book", "Book /buk/\nкнига\n" },
                { "cat", "кошка & кот\n" }, { "water", "water" } },
            compressed);
        DictionaryBuilder builder;
        ImportDictd(index, builder);
        built.Build(builder);
        Dictionary& d = *built.dictionary;
        ASSERT_EQ(d.Count(), 3);
        EXPECT_EQ(built.CheckProblems(), QString());
        // The definition's own spelling opens the article when it begins with the headword.
        EXPECT_EQ(ArticleOf(d, u"book"), QStringLiteral("Book /buk/<br>книга"));
        EXPECT_EQ(ArticleOf(d, u"cat"), QStringLiteral("cat<br>кошка &amp; кот"));
        EXPECT_EQ(ArticleOf(d, u"water"), QStringLiteral("water"));
        EXPECT_EQ(d.FindHeadword(u"00"), std::nullopt);
    }
}

// freedict indexes hold keys folded to lower case without punctuation; the definition's first line
// holds the spelling, which becomes the headword and opens the article once. With the allchars
// marker the keys are the spellings and stay.
TEST(Dictd, FoldedKeysTakeTheSpellingOfTheFirstLine)
{
    struct Case {
        const char16_t* key;
        const char16_t* definition;
        const char16_t* headword; // as stored in the word list when keys are folded
        const char16_t* article;
    };
    const Case cases[] = {
        { u"adams apple", u"Adam's apple /ˈædəmz/\nкадык\n", u"ADAM'S APPLE", u"Adam's apple /ˈædəmz/<br>кадык" },
        { u"contreoffensive", u"contre-offensive <n, fem>\ncounter-offensive", u"CONTRE-OFFENSIVE",
            u"contre-offensive &lt;n, fem&gt;<br>counter-offensive" },
        { u"côte dazur", u"Côte d’Azur\nRiviera", u"CÔTE D’AZUR", u"Côte d’Azur<br>Riviera" },
        // A first line that does not fold to the key leaves the key as it is.
        { u"zebra", u"a striped horse", u"ZEBRA", u"zebra<br>a striped horse" },
        // ...and so does one that opens with a sign the folding drops.
        { u"〇", u"○, 〇\nноль", u"〇", u"〇<br>○, 〇<br>ноль" },
        // Indentation of numbered senses is kept.
        { u"book", u"book\n  1) книга\n\ta) x", u"BOOK",
            u"book<br>\u00A0\u00A01) книга<br>\u00A0\u00A0\u00A0\u00A0a) x" },
    };
    for (const bool allchars : { false, true }) {
        BuiltDictionary built;
        std::vector<std::pair<QByteArray, QByteArray>> entries;
        if (allchars)
            entries.push_back({ "00-database-allchars", "" });
        for (const Case& c : cases)
            entries.push_back({ QString::fromUtf16(c.key).toUtf8(), QString::fromUtf16(c.definition).toUtf8() });
        DictionaryBuilder builder;
        ImportDictd(WriteDictd(built.dir.path(), entries, false), builder);
        built.Build(builder);
        Dictionary& d = *built.dictionary;
        EXPECT_EQ(built.CheckProblems(), QString());
        for (const Case& c : cases) {
            const QString headword = allchars ? QString::fromUtf16(c.key).toUpper() : QString::fromUtf16(c.headword);
            const std::optional<qint32> at = d.FindHeadword(headword);
            ASSERT_TRUE(at.has_value()) << headword.toStdString();
            EXPECT_EQ(d.Headword(*at), headword);
            if (!allchars) {
                EXPECT_EQ(d.ReadArticle(*at), QString::fromUtf16(c.article));
            }
        }
    }
}

TEST(Dictd, DamagedIndexAndDataAreNamed)
{
    QTemporaryDir dir;
    const QString index = WriteDictd(dir.path(), { { "a", "один" }, { "b", "два" } }, true);
    const QString base = dir.filePath(QStringLiteral("probe"));
    const auto run = [&] {
        return BuildErrorOf([&] {
            DictionaryBuilder builder;
            ImportDictd(base, builder); // the base name works as well as the .index
        });
    };
    EXPECT_EQ(run(), QStringLiteral("<no error>"));
    const QByteArray dz = test::ReadBytes(base + QStringLiteral(".dict.dz"));
    test::WriteBytes(base + QStringLiteral(".dict.dz"), dz.first(dz.size() - 6));
    EXPECT_EQ(run(), base + QStringLiteral(".dict.dz: compressed data is truncated"));
    test::WriteBytes(base + QStringLiteral(".dict.dz"), dz);

    test::WriteBytes(index, "a\tA\tI\nb\tI\tZZZ\n");
    EXPECT_EQ(run(),
        index + QStringLiteral(":2: the definition of \"b\" lies past the end of ") + base
            + QStringLiteral(".dict.dz"));
    test::WriteBytes(index, "a\tA\n");
    EXPECT_EQ(run(), index + QStringLiteral(":1: not HEADWORD, OFFSET and LENGTH separated by tabs"));
    test::WriteBytes(index, "a\tA\t-1\n");
    EXPECT_EQ(run(), index + QStringLiteral(":1: offset or length is not a dictd number"));
    test::WriteBytes(index, "a\tH//////////\tB\n");
    EXPECT_EQ(run(),
        index + QStringLiteral(":1: the definition of \"a\" lies past the end of ") + base
            + QStringLiteral(".dict.dz"));
    test::WriteBytes(index, "a\tA\tI//////////\n");
    EXPECT_EQ(run(), index + QStringLiteral(":1: the length I////////// of \"a\" is too large a number"));
    QFile::remove(base + QStringLiteral(".dict.dz"));
    EXPECT_TRUE(run().startsWith(index + QStringLiteral(": no probe.dict or probe.dict.dz")));
}

// A definition with stray bytes of another encoding is kept with a warning naming its line; the
// bytes read as Windows-1252 where it defines them, as U+FFFD where it does not. --strict refuses.
TEST(Dictd, StrayBytesAreRecodedWithAWarning)
{
    struct Case {
        const char* name;
        QByteArray definition;
        const char16_t* article;
        const char* how;
    };
    const Case cases[] = {
        { "cp1252 quote",
            "Black \x93"
            "Friday\x94 день",
            u"Black Friday<br>Black “Friday” день", "read as Windows-1252" },
        { "cp1252 beside valid UTF-8", "caf\xE9 и кофе", u"Black Friday<br>café и кофе", "read as Windows-1252" },
        { "undefined in cp1252",
            "a\x81"
            "b",
            u"Black Friday<br>a\uFFFDb", "replaced with U+FFFD" },
        { "cut sequence", "a\xD0", u"Black Friday<br>aÐ", "read as Windows-1252" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuiltDictionary built;
        // Two keys share the faulty definition: one warning.
        const QString index = built.Path(QStringLiteral("probe.index"));
        test::WriteBytes(built.Path(QStringLiteral("probe.dict")), "fine" + c.definition);
        const QByteArray at = DictdNumber(4) + '\t' + DictdNumber(c.definition.size()) + '\n';
        test::WriteBytes(index, "ok\tA\tE\nBlack Friday\t" + at + "BF\t" + at);
        QStringList warnings;
        BuildOptions options;
        options.note = [&](const QString& note) { warnings.append(note); };
        DictionaryBuilder builder;
        builder.SetOptions(options);
        ImportDictd(index, builder);
        built.Build(builder);
        EXPECT_EQ(warnings,
            QStringList(index
                + QStringLiteral(":2: the definition of \"Black Friday\" is not valid UTF-8; its stray bytes ")
                + QString::fromLatin1(c.how)));
        EXPECT_EQ(ArticleOf(*built.dictionary, u"black friday"), QString::fromUtf16(c.article));
        EXPECT_EQ(ArticleOf(*built.dictionary, u"bf"),
            QString::fromUtf16(c.article).replace(QStringLiteral("Black Friday<br>"), QStringLiteral("BF<br>")));
        EXPECT_EQ(built.dictionary->Count(), 3);
        EXPECT_EQ(built.CheckProblems(), QString());

        options.strict = true;
        DictionaryBuilder strict;
        strict.SetOptions(options);
        EXPECT_EQ(BuildErrorOf([&] { ImportDictd(index, strict); }), warnings.value(0));
    }
    BuiltDictionary built;
    const QString index = WriteDictd(built.dir.path(), { { "a", "\x93x" }, { "b", "\x94y" }, { "c", "z" } }, false);
    DictionaryBuilder builder;
    ImportDictd(index, builder);
    const BuildSummary summary = builder.Write(built.dir.path());
    EXPECT_EQ(summary.notes,
        QStringList(built.Path(QStringLiteral("probe.dict"))
            + QStringLiteral(": 2 definitions not valid UTF-8, read with their stray bytes recoded")));
}

// Keys that keep capitals, hyphens or runs of blanks are the spelling, even in a dictionary without
// the allchars marker; only a folded key takes the spelling of the first line. The dictionary's own
// entries stay hidden.
TEST(Dictd, OnlyFoldedKeysTakeTheFirstLinesSpelling)
{
    BuiltDictionary built;
    const QString index = WriteDictd(built.dir.path(),
        { { "00-database-url", "x" }, { "00-gcide-info", "x" }, { "00-web1913-info", "x" },
            { "00databasealphabet", "x" }, { "audio-visual", "Audiovisual \\Au`di*o*vis\"u*al\\ a.\n  seen and heard" },
            { "As   as", "As \\As\\, adv.\n  so" }, { "Aard-vark", "Aardvark \\Aard\"vark`\\, n." },
            { "adams apple", "Adam's apple\nкадык" }, { "007", "a spy" } },
        false);
    DictionaryBuilder builder;
    ImportDictd(index, builder);
    built.Build(builder);
    Dictionary& d = *built.dictionary;
    std::vector<QString> headwords;
    for (qint32 i = 0; i < d.Count(); ++i)
        headwords.push_back(d.Headword(i).toString());
    EXPECT_EQ(headwords,
        (std::vector<QString> { QStringLiteral("AARD-VARK"), QStringLiteral("ADAM'S APPLE"), QStringLiteral("AS   AS"),
            QStringLiteral("AUDIO-VISUAL"), QStringLiteral("007") }));
    EXPECT_EQ(ArticleOf(d, u"audio-visual"),
        QStringLiteral("audio-visual<br>Audiovisual \\Au`di*o*vis\"u*al\\ a.<br>\u00A0\u00A0seen and heard"));
}

// Definitions are read in the order they lie in the data, yet entries of one headword keep the
// index's order, and a definition several keys share is held once.
TEST(Dictd, DataOrderKeepsHomonymsInIndexOrder)
{
    for (const bool compressed : { false, true }) {
        BuiltDictionary built;
        const QString base = built.dir.path() + QStringLiteral("/probe");
        const QByteArray dict = "firstsecondthird";
        test::WriteBytes(base + (compressed ? QStringLiteral(".dict.dz") : QStringLiteral(".dict")),
            compressed ? test::Dictzip(dict, 4) : dict);
        // "bank" three times, the index's order against the data's: third, first, second.
        test::WriteBytes(base + QStringLiteral(".index"), "bank\tL\tF\nbank\tA\tF\nbank\tF\tG\nshore\tF\tG\n");
        DictionaryBuilder builder;
        ImportDictd(base, builder);
        built.Build(builder);
        Dictionary& d = *built.dictionary;
        ASSERT_EQ(d.Count(), 4);
        EXPECT_EQ(d.ReadArticle(0), QStringLiteral("bank<br>third"));
        EXPECT_EQ(d.ReadArticle(1), QStringLiteral("bank<br>first"));
        EXPECT_EQ(d.ReadArticle(2), QStringLiteral("bank<br>second"));
        EXPECT_EQ(d.ReadArticle(3), QStringLiteral("shore<br>second"));
        EXPECT_EQ(built.CheckProblems(), QString());
    }
}

// Data of many megabytes read in its order lets the pages it has passed go; every definition,
// however the index orders them and whichever keys share one, is still read whole.
TEST(Dictd, DefinitionsPastMegabytesOfDataStayWhole)
{
    BuiltDictionary built;
    const QString base = built.dir.path() + QStringLiteral("/probe");
    constexpr int kDefinitions = 1200;
    const QByteArray filler = QByteArray(10'000, 'x');
    QByteArray dict;
    QByteArray index;
    for (int i = 0; i < kDefinitions; ++i) {
        const QByteArray number = QByteArray::number(i);
        // The index runs backwards through the data, and a second key shares every tenth definition.
        const QByteArray line = "w" + number + '\t' + DictdNumber(dict.size()) + '\t'
            + DictdNumber(filler.size() + 2 * number.size() + 2) + '\n';
        index.prepend(i % 10 == 0 ? line + "v" + line.sliced(1) : line);
        dict += number + ' ' + filler + ' ' + number;
    }
    ASSERT_GT(dict.size(), 8 << 20);
    test::WriteBytes(base + QStringLiteral(".dict"), dict);
    test::WriteBytes(base + QStringLiteral(".index"), index);
    DictionaryBuilder builder;
    ImportDictd(base, builder);
    built.Build(builder);
    Dictionary& d = *built.dictionary;
    ASSERT_EQ(d.Count(), kDefinitions + kDefinitions / 10);
    for (int i = 0; i < kDefinitions; i += 7) {
        const QString number = QString::number(i);
        for (const QString& key : { u'w' + number, u'v' + number }) {
            if (key.startsWith(u'v') && i % 10 != 0)
                continue;
            EXPECT_EQ(ArticleOf(d, key),
                key + QStringLiteral("<br>") + number + u' ' + QString::fromLatin1(filler) + u' ' + number)
                << key.toStdString();
        }
    }
}

// A dictionary Debian ships, when one is installed.
QString InstalledDictdIndex()
{
    for (const char* name : { "/usr/share/dictd/freedict-eng-rus.index", "/usr/share/dictd/mueller7.index" })
        if (QFileInfo::exists(QString::fromLatin1(name)))
            return QString::fromLatin1(name);
    return {};
}

TEST(Dictd, BuildsAnInstalledDebianDictionary)
{
    const QString index = InstalledDictdIndex();
    if (index.isEmpty())
        GTEST_SKIP() << "neither dict-freedict-eng-rus nor mueller7-dict is installed";
    BuiltDictionary built;
    DictionaryBuilder builder;
    ImportDictd(index, builder);
    built.Build(builder);
    Dictionary& d = *built.dictionary;
    EXPECT_GT(d.Count(), 1000);
    EXPECT_EQ(built.CheckProblems(), QString());
    EXPECT_TRUE(ArticleOf(d, u"water").contains(QStringLiteral("вода"))) << ArticleOf(d, u"water").toStdString();
    EXPECT_TRUE(ArticleOf(d, u"book").contains(QStringLiteral("книга")));
    EXPECT_TRUE(ArticleOf(d, u"dog").contains(QStringLiteral("собака")));
    EXPECT_TRUE(ArticleOf(d, u"water").startsWith(QStringLiteral("water")));
}

} // namespace
} // namespace brev
