#include "CompilerTestSupport.h"

#include "compiler/BuildError.h"
#include "compiler/DictdImporter.h"
#include "compiler/DictzipFile.h"
#include "compiler/DslImporter.h"
#include "compiler/InputFile.h"
#include "compiler/InputStream.h"
#include "compiler/LineSplitter.h"
#include "compiler/RandomAccessInput.h"
#include "compiler/StarDictImporter.h"
#include "compiler/TsvImporter.h"
#include "compiler/Utf8.h"

#include <QFileInfo>
#include <QStringEncoder>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace brev {
namespace {

using test::BuildErrorOf;

// How an input file is stored.
enum class Packing { Plain, Gzip, Dictzip };

QByteArray Packed(const QByteArray& bytes, Packing packing)
{
    switch (packing) {
    case Packing::Plain:
        return bytes;
    case Packing::Gzip:
        return test::Gzip(bytes);
    case Packing::Dictzip:
        break;
    }
    // Small chunks, so that articles span several and the reads jump between them.
    return test::Dictzip(bytes, 4000);
}

// Cards of every length, Cyrillic and Latin, some articles longer than several chunks. (How
// streams cut lines and words at every place is the business of the LineSplitter and InputWindow
// tests below.)
struct RawCard { // as the input files hold it
    QByteArray word;
    QByteArray text;
};

std::vector<RawCard> ManyCards()
{
    std::mt19937 random(7);
    std::vector<RawCard> cards;
    // "𝔘𝔫𝔦": surrogate pairs in UTF-16, which pieces of a stream may cut in two.
    const QByteArray words[] = { "дом", "слово", "école", "water", "ёж", "книга", "кот", "-то", "𝔘𝔫𝔦" };
    qsizetype total = 0;
    for (int i = 0; total < 200000; ++i) {
        RawCard c;
        c.word = words[random() % std::size(words)] + QByteArray::number(i);
        const int repeat = i % 97 == 0 ? 400 : int(random() % 12) + 1;
        for (int k = 0; k < repeat; ++k)
            c.text += QStringLiteral("значение %1, meaning; ").arg(k).toUtf8();
        total += c.word.size() + c.text.size();
        cards.push_back(std::move(c));
    }
    return cards;
}

const std::vector<RawCard>& Cards()
{
    static const std::vector<RawCard> cards = ManyCards();
    return cards;
}

QByteArray Utf16(const QByteArray& utf8, QStringEncoder::Encoding encoding, const char* mark)
{
    QStringEncoder encoder(encoding);
    return QByteArray(mark) + QByteArray(encoder.encode(QString::fromUtf8(utf8)));
}

QByteArray Windows1251(const QByteArray& utf8)
{
    QStringEncoder encoder("Windows-1251");
    EXPECT_TRUE(encoder.isValid());
    return encoder.encode(QString::fromUtf8(utf8));
}

QByteArray DslText(const char* lineEnd)
{
    QByteArray text = QByteArray("#NAME \"Проба\"") + lineEnd + lineEnd;
    for (const RawCard& c : Cards())
        text += c.word + lineEnd + "\t[m1]" + c.text + "[/m]" + lineEnd;
    return text;
}

// Writes one dictionary in one packing into the folder and imports it.
using Importer = std::function<void(const QString& folder, Packing packing, DictionaryBuilder& builder)>;

Importer Tsv(const QByteArray& mark)
{
    return [mark](const QString& folder, Packing packing, DictionaryBuilder& builder) {
        QByteArray tsv = mark;
        for (const RawCard& c : Cards())
            tsv += c.word + '\t' + c.text + "\\n<i>ещё</i>\r\n";
        const QString path = folder + QStringLiteral("/cards.tsv");
        test::WriteBytes(path, Packed(tsv, packing));
        ImportTsv(path, builder);
    };
}

Importer Dsl(const std::function<QByteArray()>& text)
{
    return [text](const QString& folder, Packing packing, DictionaryBuilder& builder) {
        const QString path = folder + QStringLiteral("/probe.dsl");
        test::WriteBytes(path, Packed(text(), packing));
        ImportDsl(path, builder);
    };
}

Importer StarDict(bool packIndex)
{
    return [packIndex](const QString& folder, Packing packing, DictionaryBuilder& builder) {
        QByteArray idx;
        QByteArray dict;
        QByteArray syn;
        quint32 n = 0;
        for (const RawCard& c : Cards()) {
            char numbers[8];
            qToBigEndian<quint32>(quint32(dict.size()), numbers);
            qToBigEndian<quint32>(quint32(c.text.size()), numbers + 4);
            idx += c.word + '\0' + QByteArray(numbers, 8);
            dict += c.text;
            if (n % 5 == 0) {
                qToBigEndian<quint32>(n, numbers);
                syn += "syn-" + c.word + '\0' + QByteArray(numbers, 4);
            }
            ++n;
        }
        const QString base = folder + QStringLiteral("/probe");
        test::WriteBytes(base + QStringLiteral(".ifo"),
            "StarDict's dict ifo file\nversion=2.4.2\nwordcount=" + QByteArray::number(n)
                + "\nbookname=Проба\nsametypesequence=m\n");
        const bool packed = packing != Packing::Plain;
        const Packing indexPacking = packIndex ? packing : Packing::Plain;
        test::WriteBytes(base + (packed && packIndex ? QStringLiteral(".idx.gz") : QStringLiteral(".idx")),
            Packed(idx, indexPacking));
        test::WriteBytes(base + (packed && packIndex ? QStringLiteral(".syn.gz") : QStringLiteral(".syn")),
            Packed(syn, indexPacking));
        test::WriteBytes(base + (packed ? QStringLiteral(".dict.dz") : QStringLiteral(".dict")), Packed(dict, packing));
        ImportStarDict(base + QStringLiteral(".ifo"), builder);
    };
}

void Dictd(const QString& folder, Packing packing, DictionaryBuilder& builder)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto number = [](qint64 value) {
        QByteArray out;
        do {
            out.prepend(digits[value % 64]);
            value /= 64;
        } while (value > 0);
        return out;
    };
    QByteArray index = "00-database-allchars\tA\tA\n";
    QByteArray dict;
    for (const RawCard& c : Cards()) {
        const QByteArray definition = c.word + "\n" + c.text + "\n";
        index += c.word + '\t' + number(dict.size()) + '\t' + number(definition.size()) + '\n';
        dict += definition;
    }
    const QString base = folder + QStringLiteral("/probe");
    test::WriteBytes(base + QStringLiteral(".index"), index);
    test::WriteBytes(base + (packing == Packing::Plain ? QStringLiteral(".dict") : QStringLiteral(".dict.dz")),
        Packed(dict, packing));
    ImportDictd(base + QStringLiteral(".index"), builder);
}

struct Output {
    QByteArray articles;
    QByteArray wordList;
    QByteArray letterIndex;
};

Output Built(const Importer& import, Packing packing)
{
    test::BuiltDictionary built;
    DictionaryBuilder builder;
    import(built.dir.path(), packing, builder);
    built.Build(builder);
    EXPECT_EQ(built.CheckProblems(), QString());
    return { built.articleFile, test::ReadBytes(built.Path(QStringLiteral("brev/brev.ogl"))),
        test::ReadBytes(built.Path(QStringLiteral("brev/brev.dvc"))) };
}

struct RoundTrip {
    const char* name;
    Importer import;
    Packing packing;
};

class CompressedInput : public ::testing::TestWithParam<RoundTrip> { };

Importer Utf16Dsl(QStringEncoder::Encoding encoding, const char* mark)
{
    return Dsl([=] { return Utf16(DslText("\r\n"), encoding, mark); });
}

// A compressed input, whether read as a stream, a chunk at a time or inflated once, makes the
// very files its plain form makes.
TEST_P(CompressedInput, BuildsAsThePlainInputByteForByte)
{
    const Output plain = Built(GetParam().import, Packing::Plain);
    const Output packed = Built(GetParam().import, GetParam().packing);
    EXPECT_GT(plain.articles.size(), 300000);
    EXPECT_TRUE(plain.articles == packed.articles);
    EXPECT_TRUE(plain.wordList == packed.wordList);
    EXPECT_TRUE(plain.letterIndex == packed.letterIndex);
}

INSTANTIATE_TEST_SUITE_P(Importers, CompressedInput,
    ::testing::Values(RoundTrip { "TsvGzip", Tsv(""), Packing::Gzip },
        RoundTrip { "TsvWithAMarkDictzip", Tsv("\xEF\xBB\xBF"), Packing::Dictzip },
        RoundTrip { "DslUtf8WithAMark", Dsl([] { return "\xEF\xBB\xBF" + DslText("\r\n"); }), Packing::Gzip },
        RoundTrip { "DslUtf8WithoutAMark", Dsl([] { return DslText("\n"); }), Packing::Dictzip },
        RoundTrip { "DslWindows1251", Dsl([] { return Windows1251(DslText("\n")); }), Packing::Gzip },
        RoundTrip { "DslUtf16LeWithAMark", Utf16Dsl(QStringEncoder::Utf16LE, "\xFF\xFE"), Packing::Dictzip },
        RoundTrip { "DslUtf16LeWithoutAMark", Utf16Dsl(QStringEncoder::Utf16LE, ""), Packing::Gzip },
        RoundTrip { "DslUtf16Be", Utf16Dsl(QStringEncoder::Utf16BE, "\xFE\xFF"), Packing::Gzip },
        RoundTrip { "StarDictAllGzip", StarDict(true), Packing::Gzip },
        RoundTrip { "StarDictDictzipData", StarDict(false), Packing::Dictzip },
        RoundTrip { "StarDictDictzipDataAndIndex", StarDict(true), Packing::Dictzip },
        RoundTrip { "DictdGzip", Dictd, Packing::Gzip }, RoundTrip { "DictdDictzip", Dictd, Packing::Dictzip }),
    [](const auto& info) { return std::string(info.param.name); });

// UTF-16 in either byte order, compressed or not, is the same text.
TEST(CompressedInputs, Utf16InEitherOrderIsTheSameText)
{
    EXPECT_TRUE(Built(Utf16Dsl(QStringEncoder::Utf16LE, "\xFF\xFE"), Packing::Plain).articles
        == Built(Utf16Dsl(QStringEncoder::Utf16BE, "\xFE\xFF"), Packing::Gzip).articles);
}

// Streams

// Lines read through a fill function that hands over a few units at a time, into a buffer that
// starts tiny, come out as the lines of the whole text: \r\n and long lines cut at every place.
template <typename Char> void ExpectStreamSplitsAsWhole(const std::basic_string<Char>& text, qsizetype limit)
{
    using View = typename LineSplitter<Char>::View;
    const View whole(text.data(), qsizetype(text.size()));
    for (const qsizetype piece : { 1, 2, 3, 7, 64 }) {
        SCOPED_TRACE(piece);
        LineSplitter<Char> expected(whole, limit);
        qsizetype at = 0;
        LineSplitter<Char> streamed(
            [&](Char* out, qsizetype room) {
                qsizetype n = 0;
                // As InputStream::Read: fewer than asked only at the end, here given in pieces.
                while (n < room && at < qsizetype(text.size())) {
                    const qsizetype step = std::min({ piece, room - n, qsizetype(text.size()) - at });
                    std::copy_n(text.data() + at, step, out + n);
                    n += step;
                    at += step;
                }
                return n;
            },
            limit);
        for (;;) {
            const bool more = expected.Next();
            ASSERT_EQ(streamed.Next(), more);
            if (!more)
                break;
            EXPECT_TRUE(streamed.Line() == expected.Line()) << expected.Number();
            EXPECT_EQ(streamed.Number(), expected.Number());
            EXPECT_EQ(streamed.Offset(), expected.Offset());
            EXPECT_EQ(streamed.TooLong(), expected.TooLong());
        }
    }
}

TEST(LineSplitter, AStreamSplitsAsTheWholeText)
{
    const std::string texts[] = {
        "",
        "\n",
        "a",
        "a\r\nbb\r\n\r\nccc\r",
        "\r\r\n\n\r",
        "short\nexactly8\nnine12345\nmuch longer than the limit\nx\r\nlast without end",
        "12345678\r\n123456789\r\n1234567\r\r\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        for (const qsizetype limit : { qsizetype(8), std::numeric_limits<qsizetype>::max() }) {
            ExpectStreamSplitsAsWhole<char>(text, limit);
            ExpectStreamSplitsAsWhole<char16_t>(std::u16string(text.begin(), text.end()), limit);
        }
    }
}

// What the StarDict index reader asks of a window (so many units at hand, a byte within so many),
// in every order and size, answered alike by a stream in small pieces and by the whole text.
TEST(InputWindow, AStreamAnswersAsTheWholeText)
{
    std::mt19937 random(3);
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += random() % 8 == 0 ? '\0' : char('a' + random() % 26);
    InputWindow<char> whole(QByteArrayView(text.data(), qsizetype(text.size())));
    qsizetype at = 0;
    InputWindow<char> streamed(
        [&](char* out, qsizetype room) {
            const qsizetype n = std::min(room, qsizetype(text.size()) - at);
            std::copy_n(text.data() + at, n, out);
            at += n;
            return n;
        },
        5);
    for (int step = 0; step < 2000; ++step) {
        const qsizetype count = qsizetype(random() % 40);
        switch (random() % 3) {
        case 0:
            ASSERT_EQ(streamed.Want(count), whole.Want(count)) << step;
            break;
        case 1:
            ASSERT_EQ(streamed.Find('\0', count), whole.Find('\0', count)) << step;
            break;
        default: {
            const qsizetype skip = std::min(count, whole.Available().size());
            ASSERT_TRUE(streamed.Want(skip));
            whole.Skip(skip);
            streamed.Skip(skip);
        }
        }
        const qsizetype common = std::min(streamed.Available().size(), whole.Available().size());
        ASSERT_TRUE(streamed.Available().first(common) == whole.Available().first(common)) << step;
        ASSERT_EQ(streamed.Position(), whole.Position());
    }
    EXPECT_LE(streamed.Capacity(), 80);
}

// The buffer of a stream holds the longest line, never more than the limit allows, however much
// the stream holds: what reading a large compressed input costs in memory.
TEST(LineSplitter, AStreamHoldsNoMoreThanItsLongestLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.gz"));
    struct Case {
        const char* name;
        QByteArray text;
        qsizetype most; // capacity
    };
    const qsizetype first = InputWindow<char>::kFirstCapacity;
    const qsizetype limit = qsizetype(3) << 20;
    const Case cases[] = {
        { "short lines", QByteArray(3 << 20, 'x').replace(QByteArray(40, 'x'), QByteArray(39, 'y') + '\n'), first },
        { "a long line", "a\n" + QByteArray(2 << 20, 'x') + "\nb\n" + QByteArray(4 << 20, 'z').replace("zzzz", "zzz\n"),
            2 * ((2 << 20) + 1) },
        { "a line past the limit", QByteArray(5 << 20, 'x'), limit + 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(path, test::Gzip(c.text));
        InputStream input(path);
        LineSplitter<char> lines([&](char* out, qsizetype room) { return input.Read(out, room); }, limit);
        qint64 count = 0;
        while (lines.Next())
            count += lines.Line().size() + 1;
        EXPECT_LE(lines.Capacity(), c.most);
        if (!lines.TooLong()) {
            EXPECT_EQ(count, c.text.size() + (c.text.endsWith('\n') ? 0 : 1));
        }
    }
}

// Text checked a piece at a time finds the first bad sequence, on its line, wherever the pieces
// cut it or the good sequences around it.
TEST(InputStream, Utf8IsCheckedInPiecesAsWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.gz"));
    const qsizetype piece = qsizetype(1) << 20; // FirstBadUtf8Line's
    for (const qsizetype shift : { 0, 1, 2, 3 }) {
        // Two- to four-byte sequences across the first piece's end.
        QByteArray text(piece - 4 + shift, 'a');
        for (int i = 0; i < 1000; ++i)
            text += "ж\n€𝔘x";
        for (const QByteArray& bad :
            { QByteArray(), QByteArray("\xE2\x82"), QByteArray("\xF0\x9D\x94\n"), QByteArray("\xC0\x80") }) {
            SCOPED_TRACE(shift);
            for (const qsizetype at : { piece - 2, piece, text.size() }) {
                QByteArray probe = text;
                probe.insert(at, bad);
                test::WriteBytes(path, test::Gzip(probe));
                InputStream input(path);
                const qint64 expected
                    = Utf8::FirstBad(probe) < 0 ? -1 : 3 + probe.first(Utf8::FirstBad(probe)).count('\n');
                EXPECT_EQ(FirstBadUtf8Line(input, 3), expected) << at;
            }
        }
    }
    EXPECT_EQ(Utf8::CompletePrefix("ab\xD0"), 2);
    EXPECT_EQ(Utf8::CompletePrefix("ab\xD0\xB6"), 4);
    EXPECT_EQ(Utf8::CompletePrefix("\xF0\x9D\x94"), 0);
    EXPECT_EQ(Utf8::CompletePrefix("\x80\x80\x80\x80"), 4);
}

// dictzip

QByteArray SomeText(qsizetype size)
{
    std::mt19937 random(11);
    QByteArray text;
    while (text.size() < size)
        text += QStringLiteral("слово %1 word; ").arg(random() % 100000).toUtf8();
    return text.first(size);
}

// Reads of random ranges, within a chunk, across several and at both ends, are the whole text's;
// the reader holds a few chunks and the last read, not the text.
TEST(Dictzip, ReadsAnyRangeAsTheWholeText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dict.dz"));
    struct Case {
        const char* name;
        QByteArray text;
        QByteArray file;
        qsizetype chunkLength;
    };
    std::vector<Case> cases;
    const QByteArray text = SomeText(300007);
    cases.push_back({ "compressed chunks", text, test::Dictzip(text, 1000), 1000 });
    cases.push_back({ "stored chunks", text, test::Dictzip(text, 4096, 0), 4096 });
    cases.push_back({ "one chunk", text.first(100), test::Dictzip(text.first(100)), 58315 });
    // A dictionary Debian ships, made by dictzip itself.
    const QString installed = QStringLiteral("/usr/share/dictd/freedict-eng-rus.dict.dz");
    if (QFileInfo::exists(installed)) {
        QByteArray whole;
        InputStream input(installed);
        whole.resize(qsizetype(1) << 20);
        whole.resize(input.Read(whole.data(), whole.size()));
        cases.push_back({ "dictzip's own", whole, test::ReadBytes(installed), 58315 });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(path, c.file);
        auto file = std::make_unique<MappedInput>(path);
        const std::unique_ptr<DictzipFile> dictzip = DictzipFile::Open(file);
        ASSERT_TRUE(dictzip);
        ASSERT_EQ(dictzip->Size(), c.text.size());
        std::mt19937 random(5);
        qsizetype longest = 0;
        for (int i = 0; i < 2000; ++i) {
            const qsizetype size
                = qsizetype(random() % qMin<quint32>(quint32(c.text.size()) + 1, i % 10 == 0 ? 20000 : 300));
            const qsizetype offset = i == 0 ? 0
                : i == 1                    ? c.text.size() - size
                                            : qsizetype(random() % (c.text.size() - size + 1));
            ASSERT_TRUE(dictzip->Read(offset, size) == c.text.sliced(offset, size)) << offset << " " << size;
            if (offset / c.chunkLength != (offset + size - 1) / c.chunkLength)
                longest = qMax(longest, size);
        }
        EXPECT_LE(dictzip->HeldBytes(), DictzipFile::kCachedChunks * (c.chunkLength + 1) + longest);
        dictzip->Finish();
    }
}

// Damage to a dictzip file is named as when it was inflated whole: a file cut short, a damaged
// chunk (as it is read, or at the end for one no article needed), a table that does not match
// the chunks, a wrong checksum or length in the trailer.
TEST(Dictzip, DamageIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dict.dz"));
    const QByteArray text = SomeText(50000);
    const QByteArray stored = test::Dictzip(text, 4096, 0);
    const QByteArray packed = test::Dictzip(text, 4096);
    const qsizetype header = 10 + 2 + 10 + 2 * 13; // 13 chunks
    const auto flipped = [](QByteArray bytes, qsizetype at) {
        bytes[at] = char(bytes[at] ^ 0x55);
        return bytes;
    };
    // Where chunk `i` starts: past the header and the sizes before it in the table.
    const auto chunkStart = [&](const QByteArray& file, int i) {
        qsizetype at = header;
        for (int k = 0; k < i; ++k)
            at += qFromLittleEndian<quint16>(file.constData() + 22 + 2 * k);
        return at;
    };
    QByteArray swapped = packed; // the sizes of chunks 1 and 2 exchanged
    ASSERT_NE(swapped.mid(22, 2), swapped.mid(24, 2));
    std::swap(swapped[22], swapped[24]);
    std::swap(swapped[23], swapped[25]);
    struct Case {
        const char* name;
        QByteArray file;
        qint64 readAt;
        const char* error;
    };
    const Case cases[] = {
        { "intact", packed, 30000, "<no error>" },
        { "cut short", packed.first(packed.size() - 100), 0, ": compressed data is truncated" },
        { "a chunk damaged", flipped(packed, chunkStart(packed, 2) + 10), 2 * 4096 + 10,
            ": compressed data is corrupt (" },
        { "a stored chunk changed, read", flipped(stored, header + 100), 10,
            ": compressed data is corrupt (incorrect data check)" },
        { "a stored chunk changed, not read", flipped(stored, header + 100), 40000,
            ": compressed data is corrupt (incorrect data check)" },
        { "the table does not match", swapped, 100, ": compressed data is corrupt (" },
        { "the length is wrong", flipped(packed, packed.size() - 3), 100,
            ": compressed data is corrupt (incorrect length check)" },
    };
    static_assert(50000 / 4096 + 1 == 13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(path, c.file);
        const QString error = BuildErrorOf([&] {
            RandomAccessInput input(path);
            ASSERT_EQ(input.Size(), text.size());
            const QByteArrayView read = input.Read(c.readAt, 5000);
            if (c.error[0] == '<') {
                EXPECT_TRUE(read == text.sliced(c.readAt, 5000));
            }
            input.Finish();
        });
        EXPECT_TRUE(c.error[0] == '<' ? error == QLatin1StringView(c.error)
                                      : error.startsWith(path + QLatin1StringView(c.error)))
            << error.toStdString();
    }
}

// A few kilobytes of gzip that inflate to more than an input may: each importer stops at the
// limit (lowered here, as only tests lower it), having inflated no more than that.
TEST(CompressedInputs, ABombStopsAtTheLimit)
{
    const QByteArray zeros(qsizetype(4) << 20, '\0');
    const QByteArray bomb = test::Gzip(zeros);
    ASSERT_LT(bomb.size(), 8 << 10);
    const QByteArray dictzipBomb = test::Dictzip(zeros);
    BuildOptions options;
    options.maxInflated = qint64(1) << 20;
    const QString message = QStringLiteral(": compressed data inflates to more than 1 MiB, the limit for one input");

    QTemporaryDir dir;
    const QString ifo = "StarDict's dict ifo file\nversion=2.4.2\nbookname=x\n";
    const QByteArray idx = QByteArray("a\0\0\0\0\0\0\0\0\1", 10);
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> files;
        std::function<void(DictionaryBuilder&)> import;
        QString named; // the file the error names
    };
    const QString at = dir.path() + u'/';
    const Case cases[] = {
        { "tsv", { { "a.tsv.gz", bomb } }, [&](DictionaryBuilder& b) { ImportTsv(at + "a.tsv.gz", b); }, "a.tsv.gz" },
        { "dsl", { { "a.dsl.dz", bomb } }, [&](DictionaryBuilder& b) { ImportDsl(at + "a.dsl.dz", b); }, "a.dsl.dz" },
        { "stardict index", { { "s.ifo", ifo.toUtf8() }, { "s.idx.gz", bomb }, { "s.dict", "x" } },
            [&](DictionaryBuilder& b) { ImportStarDict(at + "s.ifo", b); }, "s.idx.gz" },
        { "stardict data, gzip", { { "s.ifo", ifo.toUtf8() }, { "s.idx", idx }, { "s.dict.dz", bomb } },
            [&](DictionaryBuilder& b) { ImportStarDict(at + "s.ifo", b); }, "s.dict.dz" },
        { "stardict data, dictzip", { { "s.ifo", ifo.toUtf8() }, { "s.idx", idx }, { "s.dict.dz", dictzipBomb } },
            [&](DictionaryBuilder& b) { ImportStarDict(at + "s.ifo", b); }, "s.dict.dz" },
        { "dictd", { { "d.index", "a\tA\tB\n" }, { "d.dict.dz", bomb } },
            [&](DictionaryBuilder& b) { ImportDictd(at + "d.index", b); }, "d.dict.dz" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, bytes] : c.files)
            test::WriteBytes(at + name, bytes);
        DictionaryBuilder builder;
        builder.SetOptions(options);
        EXPECT_EQ(BuildErrorOf([&] { c.import(builder); }), at + c.named + message);
        for (const auto& [name, bytes] : c.files)
            QFile::remove(at + name);
    }
    // The reader of small files has a limit of its own.
    test::WriteBytes(at + "s.ifo", bomb);
    EXPECT_EQ(BuildErrorOf([&] { ReadInputFile(at + "s.ifo", 1000); }),
        at + QStringLiteral("s.ifo: larger than 1000 bytes, more than such a file holds"));
}

} // namespace
} // namespace brev
