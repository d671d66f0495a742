// The word list's fast ways (lines served from a mapping of a UTF-16LE file, names found once,
// the search walking first units) against the plain ones: decode, split, search each line for
// the separator, compare each headword. Random lists in every encoding and with every line rule.
#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "dictionary/Search.h"
#include "dictionary/StringList.h"
#include "dictionary/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace brev {
namespace {

constexpr char16_t kSeparator = 0x2030;

// Units a word list is made of, the awkward ones over-represented.
QString RandomText(std::mt19937& random, bool withNul, bool withSurrogates)
{
    // The separator and the line breaks are listed twice to be drawn twice as often. CR and LF are
    // separate entries, so pairs in either order arise by chance. 0xFEFF, 0xFFFE and 0x00C9 are
    // outside Windows-1251, so a text with one of them skips that encoding.
    static const char16_t pieces[] = { u'А', u'Б', u'Е', u'Ё', u'Я', u'ж', u'A', u'Z', u'-', u'\'', u' ', u'1', u'2',
        kSeparator, kSeparator, u'=', u'\r', u'\n', u'\r', u'\n', 0xFEFF, 0xFFFE, 0x00C9 };
    QString text;
    const int length = int(random() % 120);
    for (int i = 0; i < length; ++i) {
        const unsigned pick = random() % 100;
        // When a flag is off, its one percent of the draws falls through to the ordinary pieces,
        // and the text keeps its length.
        if (withNul && pick == 0)
            text += QChar(u'\0');
        else if (withSurrogates && pick == 1)
            text += QChar(char16_t(0xD800 + random() % 0x800)); // lone or paired by chance
        else
            text += QChar(pieces[random() % std::size(pieces)]);
    }
    return text;
}

// Copies unit by unit, so a lone surrogate reaches the file unchanged, where a converter might
// replace it.
QByteArray Utf16Bytes(QStringView text, bool bigEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return out;
}

// The name goes into the failure message, to tell which encoding of a round went wrong.
struct Encoded {
    const char* name;
    QByteArray bytes;
};

// The same text in each encoding the list reads, where the text fits that encoding.
std::vector<Encoded> Encodings(const QString& text, std::mt19937& random)
{
    std::vector<Encoded> out;
    const QByteArray le = QByteArray("\xFF\xFE", 2) + Utf16Bytes(text, false);
    out.push_back({ "UTF-16LE", le });
    // The extra byte is half a unit. What the list makes of it must agree with what DecodeText
    // makes of the same bytes.
    out.push_back({ "UTF-16LE with an odd last byte", le + char(random() % 256) });
    out.push_back({ "UTF-16LE with a second mark", QByteArray("\xFF\xFE\xFF\xFE", 4) + Utf16Bytes(text, false) });
    out.push_back({ "UTF-16BE", QByteArray("\xFE\xFF", 2) + Utf16Bytes(text, true) });
    // UTF-8 cannot carry a lone surrogate, so such a text gets no UTF-8 form. D83D DE00 passes as
    // a pair, and the extra step of i jumps over its second half; DE00 alone, or D83D as the last
    // unit, clears the flag.
    bool wellFormed = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            wellFormed = false;
    }
    if (wellFormed)
        out.push_back({ "UTF-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8() });
    if (FitsWindows1251(text))
        out.push_back({ "Windows-1251", EncodeWindows1251(text) });
    return out;
}

// The reference model. It owns its lines and looks for the separator anew on each call, so there
// is no remembered position that could go out of date.
struct PlainList {
    QStringList lines;
    QChar separator;
    QString Name(qsizetype i) const
    {
        const qsizetype at = lines[i].indexOf(separator);
        return at < 0 ? QString() : lines[i].first(at);
    }
    QString Value(qsizetype i) const
    {
        const qsizetype at = lines[i].indexOf(separator);
        // Both -1 and 0 give an empty value. "‰40" has its separator at 0, so the 40 is not
        // returned; "ДОМ‰12" has it at 3 and gives "12".
        return at <= 0 ? QString() : lines[i].sliced(at + 1);
    }
};

// Works from the bytes, not from the text they were made of. A stray last byte, a second mark or a
// NUL is therefore part of the expected result.
PlainList PlainLoad(const QByteArray& bytes, QChar separator)
{
    PlainList plain { {}, separator };
    const QString text = DecodeText(bytes);
    for (const LineSpan& s : SplitLines(text))
        plain.lines << text.sliced(s.start, s.length);
    return plain;
}

// The ASSERT macros leave only this function. A caller that loops must look at HasFatalFailure to
// stop as well.
void ExpectSameLines(const StringList& fast, const PlainList& plain, const std::string& what)
{
    ASSERT_EQ(fast.Count(), plain.lines.size()) << what;
    for (qint32 i = 0; i < fast.Count(); ++i) {
        ASSERT_EQ(fast.Strings(i), plain.lines[i]) << what << " line " << i;
        ASSERT_EQ(fast.Names(i), plain.Name(i)) << what << " line " << i;
        ASSERT_EQ(fast.Values(i), plain.Value(i)) << what << " line " << i;
    }
    // Count() is the first index past the end. For an empty list that is 0, so even the first line
    // must raise.
    for (qint32 bad : { fast.Count(), qint32(-1) }) {
        try {
            fast.Strings(bad);
            ADD_FAILURE() << what << " index " << bad;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(bad)) << what;
        }
    }
}

class WordListDifferential : public ::testing::Test {
protected:
    // Each call replaces the same file, at the place where a Dictionary with this Root looks for
    // its list. The QFile closes on return, so the bytes are on disk before a reader opens the
    // path. A loaded list may serve its lines from a mapping of this file, so let it go out of
    // scope before writing again, as the loops here do.
    QString Write(const QByteArray& bytes)
    {
        QDir().mkpath(dir.path() + QStringLiteral("/brev"));
        const QString path = dir.path() + QStringLiteral("/brev/brev.ogl");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    // GoogleTest makes a new fixture for each test, so each starts this sequence from its
    // beginning, whatever ran before.
    std::mt19937 random { 20261215 };
};

TEST_F(WordListDifferential, LoadedLinesNamesAndValuesMatchThePlainReading)
{
    for (int round = 0; round < 200; ++round) {
        // The two flags run through all four combinations in six rounds: round 0 has NULs and
        // surrogates, round 1 neither, round 2 only surrogates, round 3 only NULs.
        const QString text = RandomText(random, round % 3 == 0, round % 2 == 0);
        for (const Encoded& e : Encodings(text, random)) {
            const std::string what = std::string(e.name) + " round " + std::to_string(round);
            const QString path = Write(e.bytes);
            StringList fast;
            fast.SetNameValueSeparator(QChar(kSeparator));
            fast.LoadFromFile(path);
            ExpectSameLines(fast, PlainLoad(e.bytes, QChar(kSeparator)), what);
            // A separator set afterwards gives what loading with it gives.
            fast.SetNameValueSeparator(QChar(u'='));
            ExpectSameLines(fast, PlainLoad(e.bytes, QChar(u'=')), what + " then '='");
            // The third way in: lines set from text, with no file behind them, must follow the
            // same rules.
            StringList fromText;
            fromText.SetText(DecodeText(e.bytes));
            fromText.SetNameValueSeparator(QChar(u'='));
            ExpectSameLines(fromText, PlainLoad(e.bytes, QChar(u'=')), what + " as text");
            // Ends the test at the first mismatch; otherwise one fault could be reported for
            // hundreds of files.
            if (HasFatalFailure())
                return;
        }
    }
}

TEST_F(WordListDifferential, EmptyAndMarkOnlyFilesHaveNoLines)
{
    for (const QByteArray& bytes :
        { QByteArray(), QByteArray("\xFF\xFE", 2), QByteArray("\xFF\xFE\0\0", 4), QByteArray("\xEF\xBB\xBF") }) {
        StringList list;
        // Old lines are put in first, so an empty file must clear the list and not merely add
        // nothing.
        list.SetText(QStringLiteral("old\nlines"));
        list.LoadFromFile(Write(bytes));
        EXPECT_EQ(list.Count(), 0) << bytes.toHex().toStdString();
    }
    // Only the first mark is dropped: a second one is the text of the first line.
    StringList list;
    list.LoadFromFile(Write(QByteArray("\xFF\xFE\xFF\xFE", 4)));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Strings(0), QString(QChar(0xFEFF)));
}

TEST_F(WordListDifferential, FailedLoadLeavesTheListAsItWas)
{
    StringList list;
    list.SetText(QStringLiteral("a=1\nb=2"));
    EXPECT_THROW(list.LoadFromFile(dir.path() + QStringLiteral("/none.ogl")), EFOpenError);
    // A directory exists but cannot be read as a file, and must raise the same error as a missing
    // one.
    EXPECT_THROW(list.LoadFromFile(dir.path()), EFOpenError);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Values(1), u"2");
}

// The result of a search as text, an error included, so fast and plain compare in one line.
template <typename Find> QString Outcome(Find find)
{
    // With errors turned into their messages, a search that raises must do so in both versions and
    // name the same index.
    try {
        const std::optional<qint32> hit = find();
        return hit ? QString::number(*hit) : QStringLiteral("none");
    } catch (const Exception& e) {
        return e.Message();
    }
}

// The search as it reads on paper: every line of the range, its headword cut at the separator.
std::optional<qint32> PlainFind(const Dictionary& d, const PlainList& plain, QStringView typed)
{
    // Only the walk over the lines is written out here. The normalised text and the range come
    // from the dictionary's own code, so this comparison is no independent test of those two.
    const QString T = NormaliseSearchText(typed);
    if (T.isEmpty())
        return std::nullopt;
    const std::optional<LetterRange> range = d.RangeFor(T);
    // The loop below ends only when i equals Last, so a range that ends before it starts must be
    // turned away here.
    if (!range || range->Last < range->First)
        return std::nullopt;
    for (qint32 i = range->First;; ++i) {
        if (i < 0 || i >= plain.lines.size())
            throw EStringListError::OutOfBounds(i);
        if (plain.Name(i).startsWith(T))
            return i;
        // Tested after the line is read, because Last belongs to the range. A range of one line
        // reads that line once.
        if (i == range->Last)
            return std::nullopt;
    }
}

TEST_F(WordListDifferential, FindHeadwordMatchesThePlainScanInBothModes)
{
    for (int round = 0; round < 200; ++round) {
        QString text;
        // The list may have more lines than count, as the random headwords can contain line breaks
        // of their own. It is sized by the plain reading, not by count.
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i)
            text += RandomText(random, false, false).left(int(random() % 12)) + QChar(kSeparator) + QString::number(i)
                + QStringLiteral("\r\n");
        const QByteArray bytes = QByteArray("\xFF\xFE", 2) + Utf16Bytes(text, false);
        Write(bytes);
        Dictionary d;
        d.Root = dir.path();
        d.LoadWordList();
        const PlainList plain = PlainLoad(bytes, QChar(kSeparator));
        ASSERT_EQ(d.Count(), plain.lines.size());

        // Even rounds search without the letter index, odd rounds with the ranges made up below.
        d.IndexedMode = round % 2 == 1;
        if (d.IndexedMode) {
            // Ranges of every kind: none, empty, inside, running past the end, starting before 0.
            auto range = [&]() -> LetterRange {
                // With count 10, first lies between -1 and 11, or five lower in one case of eight,
                // and the last line between first - 2 and first + 11.
                const int first = int(random() % (count + 3)) - 1 - (random() % 8 == 0 ? 5 : 0);
                return { first, first + int(random() % (count + 4)) - 2 };
            };
            d.LetterIndex.OtherRange = range();
            for (LetterRange& r : d.LetterIndex.LatinRanges)
                r = range();
            for (LetterRange& r : d.LetterIndex.CyrillicRanges)
                r = range();
        }
        QStringList searches = { QStringLiteral(" "), QStringLiteral("ё"), QStringLiteral("-я"), QStringLiteral("'z") };
        for (int k = 0; k < 20; ++k)
            searches << RandomText(random, false, false).left(int(1 + random() % 4));
        // Starts of real headwords, up to four characters long, give searches that can succeed.
        // Lower case makes them depend on normalising, and a length of 0 tries the empty search.
        for (qint32 i = 0; i < d.Count(); ++i)
            searches << plain.Name(i).left(int(random() % 5)).toLower();
        for (const QString& typed : searches)
            ASSERT_EQ(Outcome([&] { return d.FindHeadword(typed); }), Outcome([&] {
                return PlainFind(d, plain, typed);
            })) << "round "
                << round << " typed " << typed.toStdString();
    }
}

} // namespace
} // namespace brev
