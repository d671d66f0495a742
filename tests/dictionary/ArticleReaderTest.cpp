/*
 * Tests the path from a word list line to the text of its article. An entry's text starts two
 * bytes after the end offset of the entry before it, or at byte 2 for the first, and a view of the
 * article file is mapped around it for the read. An in-memory mapping shows which views are
 * requested and released, while temporary dictionaries on disk exercise real files, including
 * missing, empty and truncated ones. Failures are told apart by their exact messages.
 */
#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "dictionary/TextCodec.h"
#include "support/TempDictionary.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace brev {
namespace {

// A mapping over bytes in memory that records every view, so tests can see where each read
// mapped and check that every view is released.
class RecordingMapping final : public FileMapping {
public:
    struct View {
        qint64 offset;
        qint64 length;
    };

    RecordingMapping(QByteArray bytes, qint64 granularity)
        : bytes_(std::move(bytes))
        , granularity_(granularity)
    {
    }

    qint64 Granularity() const override { return granularity_; }
    OpenResult Open(const QString&, qint64* size) override
    {
        // A file of no bytes cannot be mapped, so it fails at this stage and not as a missing
        // file.
        if (bytes_.isEmpty())
            return OpenResult::CannotMap;
        *size = bytes_.size();
        return OpenResult::Ok;
    }
    const std::byte* MapView(qint64 offset, qint64 length) override
    {
        // Recorded before the checks, so a refused request is listed too.
        views.push_back({ offset, length });
        if (offset % granularity_ != 0 || offset >= bytes_.size())
            return nullptr;
        // Length 0 asks for everything from the offset to the end of the file, as MapViewOfFile
        // does.
        const qint64 size = length == 0 ? bytes_.size() - offset : length;
        if (offset + size > bytes_.size())
            return nullptr;
        // A copy of the view alone, so a read outside it is caught by the sanitizers.
        open_.emplace_back(bytes_.constData() + offset, bytes_.constData() + offset + size);
        // The pointer stays good when open_ grows, because the inner vectors are moved and keep
        // their buffers.
        return reinterpret_cast<const std::byte*>(open_.back().data());
    }
    // Views are matched by address. Releasing one twice, or one never handed out, fails the test.
    void UnmapView(const std::byte* view) override
    {
        for (auto it = open_.begin(); it != open_.end(); ++it)
            if (reinterpret_cast<const std::byte*>(it->data()) == view) {
                open_.erase(it);
                return;
            }
        ADD_FAILURE() << "unmapping a view that is not mapped";
    }
    void Close() override { }

    size_t OpenViews() const { return open_.size(); }
    // Requests in order, including refused ones. It is not emptied by UnmapView, so a test that
    // counts views per read clears it first.
    std::vector<View> views;

private:
    QByteArray bytes_;
    qint64 granularity_;
    // One buffer for each view still mapped; empty means that nothing leaked.
    std::vector<std::vector<char>> open_;
};

// Places UTF-16LE text at a byte offset, followed by its terminator.
void Put(QByteArray& file, qint64 offset, QStringView text)
{
    // Low byte first: U+0410 is stored as 10 04. The offset moves two bytes for each code unit.
    for (QChar c : text) {
        file[offset++] = char(c.unicode() & 0xFF);
        file[offset++] = char(c.unicode() >> 8);
    }
}

// Little-endian text with the FF FE mark in front, one of the encodings a word list may come in.
QByteArray EncodeUtf16(QStringView text)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

QString WordList(const std::vector<QString>& lines)
{
    // Lines are joined without a line end after the last one.
    return lines.empty() ? QString() : QStringList(lines.begin(), lines.end()).join(QStringLiteral("\r\n"));
}

struct Reader {
    // Not owned: the dictionary holds the mapping, so this pointer is good only as long as the
    // dictionary lives.
    RecordingMapping* mapping;
    std::unique_ptr<Dictionary> dictionary;
};

Reader MakeReader(QByteArray file, qint64 G, const std::vector<QString>& lines)
{
    auto mapping = std::make_unique<RecordingMapping>(std::move(file), G);
    // Braced initializers run from left to right, so the raw pointer is taken before the mapping
    // is moved into the dictionary. Swapping the members of Reader would break this.
    Reader r { mapping.get(), std::make_unique<Dictionary>(std::move(mapping)) };
    r.dictionary->WordList.SetText(WordList(lines));
    // The separator is the per mille sign, which stands between headword and end offset in each
    // line.
    r.dictionary->WordList.SetNameValueSeparator(QChar(0x2030));
    r.dictionary->OpenArticleFile();
    return r;
}

// Four entries over an article file of 4G + 700 bytes, with end offsets 500, G + 300,
// 3G + 100 and 4G + 698: the views each read maps, and the text it returns.
TEST(ReadArticle, MapsTheGranuleAlignedViewsOfTheFourEntryExample)
{
    constexpr qint64 G = 4096;
    // The filler is not zero, so the only terminators are those written below.
    QByteArray file(4 * G + 700, '\x01');
    const qint64 ends[] = { 500, G + 300, 3 * G + 100, 4 * G + 698 };
    const QString texts[]
        = { QStringLiteral("АБВ"), QStringLiteral("где"), QStringLiteral("ЁЖЗ"), QStringLiteral("ий") };
    // The first article starts after the two bytes of the byte order mark.
    qint64 start = 2;
    for (int i = 0; i < 4; ++i) {
        // Fill each article up to its terminator with a repeated text so the extent is exact.
        QString article;
        while (start + 2 * (article.size() + texts[i].size()) <= ends[i])
            article += texts[i];
        // Pads what a whole repeat cannot fill. Entry 2 has 3995 units, which is 1331 repeats of
        // three letters and two of padding; the others come out even.
        article += QString(int((ends[i] - start) / 2 - article.size()), u'ж');
        Put(file, start, article);
        // The end offset is that of the terminator, a zero code unit, so the next article begins
        // two bytes further on.
        file[ends[i]] = 0;
        file[ends[i] + 1] = 0;
        start = ends[i] + 2;
    }
    Reader r = MakeReader(file, G,
        { QStringLiteral("А‰500"), QStringLiteral("Г‰%1").arg(ends[1]), QStringLiteral("Ё‰%1").arg(ends[2]),
            QStringLiteral("И‰%1").arg(ends[3]) });

    const struct {
        qint64 viewStart, viewLength, textStart;
    } expected[] = { { 0, 2 * G, 2 }, { 0, 2 * G, 502 }, { G, 0, G + 302 }, { 3 * G, 0, 3 * G + 102 } };
    // The text sizes are exact: entry 0 spans bytes 2 to 500 and so has 249 units. A read that
    // missed its terminator or started a unit off would differ.
    for (qint32 i = 0; i < 4; ++i) {
        r.mapping->views.clear();
        const QString text = r.dictionary->ReadArticle(i);
        ASSERT_EQ(r.mapping->views.size(), 1u) << i;
        EXPECT_EQ(r.mapping->views[0].offset, expected[i].viewStart) << i;
        EXPECT_EQ(r.mapping->views[0].length, expected[i].viewLength) << i;
        EXPECT_EQ(text.size(), (ends[i] - expected[i].textStart) / 2) << i;
        EXPECT_TRUE(text.startsWith(texts[i])) << i;
        EXPECT_EQ(r.mapping->OpenViews(), 0u) << i;
    }
}

TEST(ReadArticle, ViewStartRoundsDownOnlyFromOneGranule)
{
    constexpr qint64 G = 2048;
    QByteArray file(8 * G, '\0');
    // The end offset of the previous entry decides, not the start of the text. With A = 2047 the
    // text starts at 2049, already in the second granule, yet the view begins at 0; with A = 2048
    // it begins at 2048.
    for (qint64 a : { G - 1, G }) {
        // Entry 1 starts right after entry 0's terminator at A.
        Reader r = MakeReader(file, G, { QStringLiteral("А‰%1").arg(a), QStringLiteral("Б‰%1").arg(a + 2) });
        EXPECT_EQ(r.dictionary->ReadArticle(1), QString());
        EXPECT_EQ(r.mapping->views.back().offset, a == G ? G : 0) << a;
    }
}

TEST(ReadArticle, EmptyArticleIsTheEmptyString)
{
    test::TempDictionary dict({ { QStringLiteral("А"), QString() }, { QStringLiteral("Б"), QStringLiteral("Б") } });
    auto d = test::OpenDictionary(dict.Root());
    EXPECT_EQ(d->ReadArticle(0), QString());
    EXPECT_EQ(d->ReadArticle(1), QStringLiteral("Б"));
}

TEST(ReadArticle, ReadsEveryArticleOfARealFileThroughPosixViews)
{
    std::vector<test::Entry> entries;
    // The repeated letter runs from 0 to 96 units, so articles differ in length and their edges
    // fall at many different places relative to the pages.
    for (int i = 0; i < 3000; ++i)
        entries.push_back({ QStringLiteral("СЛОВО%1").arg(i),
            QStringLiteral("слово%1 — статья <i>%2</i>").arg(i).arg(QString(i % 97, u'ю')) });
    test::TempDictionary dict(entries);
    auto d = test::OpenDictionary(dict.Root());
    ASSERT_EQ(d->Count(), 3000);
    for (qint32 i = 0; i < d->Count(); ++i)
        ASSERT_EQ(d->ReadArticle(i), entries[size_t(i)].article) << i;
}

// Passes only if the call throws an Exception with exactly this message; returning normally is a
// failure as well.
void ExpectMessage(const std::function<void()>& call, const QString& message)
{
    try {
        call();
        ADD_FAILURE() << "no exception; expected " << message.toStdString();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

TEST(ReadArticle, BadWordListLinesRaiseTheConversionAndListErrors)
{
    QByteArray file(64, '\0');
    Reader r = MakeReader(file, 4096,
        { QStringLiteral("А‰10"), QStringLiteral("без разделителя"), QStringLiteral("‰20"), QStringLiteral("В‰ 30"),
            QStringLiteral("Г‰+40"), QStringLiteral("Д‰50 "), QStringLiteral("Е‰5‰2") });
    const QString notInteger = QStringLiteral("''%1'' is not a valid integer value");
    // A line without the separator: its own read and the next one name the empty text.
    ExpectMessage([&] { r.dictionary->ReadArticle(1); }, notInteger.arg(QString()));
    ExpectMessage([&] { r.dictionary->ReadArticle(2); }, notInteger.arg(QString()));
    // Leading blanks and a plus convert; a trailing blank and a second separator do not.
    EXPECT_NO_THROW(r.dictionary->ReadArticle(4));
    ExpectMessage([&] { r.dictionary->ReadArticle(5); }, notInteger.arg(QStringLiteral("50 ")));
    // Entry 6 fails on the offset of entry 5 before its own is looked at, hence the same text as
    // above.
    ExpectMessage([&] { r.dictionary->ReadArticle(6); }, notInteger.arg(QStringLiteral("50 ")));
    ExpectMessage([&] { r.dictionary->ReadArticle(7); }, notInteger.arg(QStringLiteral("5‰2")));
    ExpectMessage([&] { r.dictionary->ReadArticle(8); }, QStringLiteral("List index out of bounds (7)"));
    EXPECT_EQ(r.mapping->OpenViews(), 0u);
}

TEST(ReadArticle, BrokenOffsetsNeverReadOutsideTheView)
{
    constexpr qint64 G = 4096;
    // No terminator anywhere: every article runs to the end of its view.
    QByteArray file(3 * G, '\x41');
    // Two messages separate the cases. Offsets 3G + 10 and 3G + 20 round to a view at 3G, the very
    // end of the file, which the mapping refuses. With 3G - 1 the view at 2G is mapped, but the
    // text would start at 3G + 1, outside it.
    const struct {
        QString offsets;
        qint32 entry;
        QString message;
    } cases[] = {
        { QStringLiteral("100,200"), 1,
            QStringLiteral("Статья 1 повреждена: её начало или конец лежит вне файла статей") },
        { QStringLiteral("100,-50"), 1,
            QStringLiteral("Статья 1 повреждена: её начало или конец лежит вне файла статей") },
        { QStringLiteral("-5000,10"), 1,
            QStringLiteral("Статья 1 повреждена: её начало или конец лежит вне файла статей") },
        { QStringLiteral("%1,%2").arg(3 * G + 10).arg(3 * G + 20), 1, QStringLiteral("ошибка отображения данных") },
        { QStringLiteral("%1,%2").arg(3 * G - 1).arg(3 * G + 1), 1,
            QStringLiteral("Статья 1 повреждена: её начало или конец лежит вне файла статей") },
        { QStringLiteral("100,200"), 0,
            QStringLiteral("Статья 0 повреждена: её начало или конец лежит вне файла статей") },
    };
    for (const auto& c : cases) {
        const QStringList o = c.offsets.split(u',');
        Reader r = MakeReader(file, G, { QStringLiteral("А‰") + o[0], QStringLiteral("Б‰") + o[1] });
        ExpectMessage([&] { r.dictionary->ReadArticle(c.entry); }, c.message);
        // The view has to be released on the error path too.
        EXPECT_EQ(r.mapping->OpenViews(), 0u) << c.offsets.toStdString();
    }
}

TEST(Open, GivesAReadyDictionaryAndNoneCanBeReadHalfOpened)
{
    test::TempDictionary dict({ { QStringLiteral("А"), QStringLiteral("А — буква.") },
                                  { QStringLiteral("Б"), QStringLiteral("Б — буква.") } },
        true);
    const auto opened = Dictionary::Open(dict.Root());
    EXPECT_TRUE(opened->IndexedMode);
    EXPECT_TRUE(opened->ArticleFileOpen());
    EXPECT_EQ(opened->ReadArticle(1), QStringLiteral("Б — буква."));
    const auto listOnly = Dictionary::Open(dict.Root(), false);
    EXPECT_EQ(listOnly->Count(), 2);
    EXPECT_FALSE(listOnly->ArticleFileOpen());

    // Steps taken by hand and the article file left out: the read fails with its message, with
    // the view granularity already the mapping's.
    Dictionary half;
    // Set by the constructor alone, before any file is opened.
    EXPECT_EQ(half.AllocGranularity, SystemPageSize());
    half.Root = dict.Root();
    // Root has to be set first, since the word list is looked up under it.
    half.LoadWordList();
    ExpectMessage([&] { half.ReadArticle(1); }, QStringLiteral("ошибка отображения данных"));
}

TEST(OpenArticleFile, MissingAndEmptyFilesRaiseTheirMessages)
{
    test::TempDictionary dict({ { QStringLiteral("А"), QStringLiteral("А") } });
    auto d = test::OpenDictionary(dict.Root(), false);
    // The dictionary was opened with the word list only, so the article file is first needed in
    // the call below.
    QFile::remove(dict.Path(QStringLiteral("brev/brev.uvs")));
    try {
        d->OpenArticleFile();
        FAIL();
    } catch (const EMMFError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка открытия файла"));
    }
    // The same object is tried again after its failure. The file now opens but has nothing to map,
    // so the later stage reports, and the dictionary must not count as open afterwards.
    dict.WriteFile(QStringLiteral("brev/brev.uvs"), QByteArray());
    ExpectMessage([&] { d->OpenArticleFile(); }, QStringLiteral("Объект отображения не создан"));
    EXPECT_FALSE(d->ArticleFileOpen());
}

TEST(OpenArticleFile, ViewsPastTheEndOfTheRealFileAreRefusedNotMapped)
{
    test::TempDictionary dict(
        { { QStringLiteral("А"), QStringLiteral("А") }, { QStringLiteral("Б"), QStringLiteral("Б") } });
    // Word list offsets far beyond the file: on Linux touching such a page would kill the process.
    dict.WriteFile(QStringLiteral("brev/brev.ogl"),
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("А‰4\r\nБ‰1000000\r\nВ‰1000002\r\n").toUtf8());
    auto d = test::OpenDictionary(dict.Root());
    // Entry 0 keeps its true end offset: one letter at bytes 2 and 3, terminator at 4. It still
    // reads although later lines are wrong.
    EXPECT_EQ(d->ReadArticle(0), QStringLiteral("А"));
    ExpectMessage([&] { d->ReadArticle(2); }, QStringLiteral("ошибка отображения данных"));
}

// Another program truncates the article file in place while the reader has it open.
TEST(ReadArticle, AFileCutShortUnderTheReaderFailsThatEntryAndGoesOn)
{
    test::TempDictionary dict({ { QStringLiteral("А"), QStringLiteral("а") },
        { QStringLiteral("Б"), QString(40000, u'б') }, { QStringLiteral("В"), QStringLiteral("в") } });
    auto d = test::OpenDictionary(dict.Root());
    ASSERT_EQ(d->ReadArticle(1), QString(40000, u'б'));
    // Entry 1 takes 80000 bytes, so a cut at 4096 goes through it and leaves entry 2 wholly
    // outside, while entry 0 remains intact. A file size remembered from opening would now be too
    // large.
    ASSERT_TRUE(QFile::resize(dict.Path(QStringLiteral("brev/brev.uvs")), 4096));
    EXPECT_EQ(d->ReadArticle(0), QStringLiteral("а"));
    ExpectMessage([&] { d->ReadArticle(1); }, QStringLiteral("ошибка отображения данных"));
    ExpectMessage([&] { d->ReadArticle(2); }, QStringLiteral("ошибка отображения данных"));
    // The failed reads must leave the reader usable for entries that still exist.
    EXPECT_EQ(d->ReadArticle(0), QStringLiteral("а"));
    // No view of the file stays mapped after the failed reads.
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Linux lists the mappings of the process here with their file paths, so a leaked view would
    // show up by the name of the article file.
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains(QFile::encodeName(dict.Path(QStringLiteral("brev/brev.uvs")))));
}

TEST(LoadWordList, MarksAndLineEndsGiveTheSameEntries)
{
    const QString text = QStringLiteral("ДОМ‰4\r\nЁЛКА‰8");
    test::TempDictionary dict({});
    QStringList seen;
    // UTF-8 and UTF-16 carry a mark, Windows-1251 has none. The last variant ends in a line break,
    // which must not add a third, empty entry.
    for (const QByteArray& bytes : { QByteArray("\xEF\xBB\xBF") + text.toUtf8(), EncodeUtf16(text),
             EncodeWindows1251(text), QByteArray("\xEF\xBB\xBF") + (text + QStringLiteral("\r\n")).toUtf8() }) {
        dict.WriteFile(QStringLiteral("brev/brev.ogl"), bytes);
        auto d = test::OpenDictionary(dict.Root(), false);
        ASSERT_EQ(d->Count(), 2);
        seen << d->Headword(0).toString() + u'|' + d->Headword(1).toString() + u'|' + QString::number(d->EndOffset(1));
    }
    // One string was collected per variant, so a single comparison shows that all four gave the
    // same headwords and offset.
    EXPECT_EQ(seen, QStringList(4, QStringLiteral("ДОМ|ЁЛКА|8")));
}

} // namespace
} // namespace brev
