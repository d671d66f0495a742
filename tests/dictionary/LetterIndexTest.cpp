/*
 * Pins the binary form of the letter index and the way a Dictionary loads it: 59 ranges of two
 * little-endian 32-bit numbers, ordered other, A to Z, А to Я. Known values go through ToBytes and
 * are read back at raw offsets, through FromBytes, or through ReadLetterIndex from a file in a
 * temporary dictionary. Whether that file is present, a folder or cut short decides the indexed
 * mode and the error raised.
 */
#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "support/TempDictionary.h"

#include <QDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace brev {
namespace {

// Mixes negative values with ones near the top of the 32-bit range, so a mistake in sign, width or
// byte order shows up.
QByteArray Record()
{
    LetterIndex index;
    index.OtherRange = { -1, 7 };
    for (int k = 0; k < 26; ++k)
        index.LatinRanges[k] = { 100 + k, 200 + k };
    // The remainder keeps Last at or below 0x7FFFFFFE, so the sum cannot overflow; m = 31 adds 1.
    for (int m = 0; m < 32; ++m)
        index.CyrillicRanges[m] = { -300 - m, 0x7FFFFFF0 + (m % 15) };
    return index.ToBytes();
}

// Each slot: where its First lies in the file, its name, the record field it is, and a key
// character that chooses it.
TEST(LetterIndex, SlotsFollowTheFileLayout)
{
    LetterIndex index;
    // Each value names its slot and half: 1005 can only be the First of slot 5. The cases below
    // copy fields of this index, so it must be filled before them.
    for (int s = 0; s < LetterIndex::SlotCount; ++s)
        index.Slot(s) = { 1000 + s, -2000 - s };
    const QByteArray bytes = index.ToBytes();
    ASSERT_EQ(bytes.size(), 472);
    const struct {
        int slot;
        qsizetype offset;
        const char* name;
        LetterRange field;
        char16_t key;
    } cases[] = {
        { 0, 0, "other", index.OtherRange, u'1' },
        { 1, 8, "A", index.LatinRanges[0], u'\u00C0' },
        { 5, 40, "E", index.LatinRanges[4], u'\u00C9' },
        { 26, 208, "Z", index.LatinRanges[25], u'Z' },
        { 27, 216, "А", index.CyrillicRanges[0], u'А' },
        { 32, 256, "Е", index.CyrillicRanges[5], u'Е' },
        { 58, 464, "Я", index.CyrillicRanges[31], u'Я' },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A slot starts at 8 * slot with Last 4 bytes after First, so А, slot 27, starts at 216.
        EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + c.offset), 1000 + c.slot);
        EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + c.offset + 4), -2000 - c.slot);
        EXPECT_EQ(LetterIndex::SlotName(c.slot), QString::fromUtf8(c.name));
        EXPECT_EQ(c.field, (LetterRange { 1000 + c.slot, -2000 - c.slot }));
        EXPECT_EQ(LetterIndex::SlotOfKey(QChar(c.key)), c.slot);
    }
    const LetterIndex back = LetterIndex::FromBytes(bytes + QByteArray(28, '\x7F'));
    for (int s = 0; s < LetterIndex::SlotCount; ++s)
        EXPECT_EQ(back.Slot(s), index.Slot(s)) << s;
    // Ё and lower-case letters have no slot of their own.
    for (char16_t key : { u'Ё', u'a', u'ж', u'\u00C8', u'-' })
        EXPECT_EQ(LetterIndex::SlotOfKey(QChar(key)), LetterIndex::OtherSlot);
}

TEST(ReadLetterIndex, ReadsTheRecordAndIgnoresWhatFollows)
{
    test::TempDictionary dict({});
    const QByteArray bytes = Record();
    ASSERT_EQ(bytes.size(), 472);
    dict.WriteFile(QStringLiteral("brev/brev.dvc"), bytes + QByteArray(28, '\x7F'));
    Dictionary d;
    d.Root = dict.Root();
    d.ReadLetterIndex();
    EXPECT_TRUE(d.IndexedMode);
    // Values arrive as stored, with no clamping to the word list, which is not loaded here.
    EXPECT_EQ(d.LetterIndex.OtherRange.First, -1);
    EXPECT_EQ(d.LetterIndex.OtherRange.Last, 7);
    EXPECT_EQ(d.LetterIndex.LatinRanges[0].First, 100); // A at offset 8
    EXPECT_EQ(d.LetterIndex.LatinRanges[25].Last, 225); // Z at offset 212
    EXPECT_EQ(d.LetterIndex.CyrillicRanges[0].First, -300); // А at offset 216
    EXPECT_EQ(d.LetterIndex.CyrillicRanges[31].Last, 0x7FFFFFF0 + 1);
}

TEST(ReadLetterIndex, ShortFileRaisesReadBeyondEndInIndexedMode)
{
    test::TempDictionary dict({});
    // The one missing byte belongs to the Last of Я, the final number, so the earlier ranges are
    // complete when the read fails.
    dict.WriteFile(QStringLiteral("brev/brev.dvc"), Record().left(471));
    Dictionary d;
    d.Root = dict.Root();
    try {
        d.ReadLetterIndex();
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 100);
        EXPECT_EQ(e.Message(), QStringLiteral("Read beyond end of file"));
    }
    // The mode stays indexed after the failure, so code that catches the error still holds an
    // indexed dictionary.
    EXPECT_TRUE(d.IndexedMode);
    EXPECT_EQ(d.LetterIndex.LatinRanges[0].First, 100); // what was read stays
}

TEST(ReadLetterIndex, AbsentFileOrAFolderMeansUnindexed)
{
    test::TempDictionary dict({});
    Dictionary d;
    d.Root = dict.Root();
    d.ReadLetterIndex();
    EXPECT_FALSE(d.IndexedMode);
    // A folder under the file's name does not count as an index file, and the call returns without
    // raising.
    QDir(dict.Root()).mkpath(QStringLiteral("brev/brev.dvc"));
    d.ReadLetterIndex();
    EXPECT_FALSE(d.IndexedMode);
}

TEST(EInOutError, MessagesOfTheKnownCodes)
{
    const struct {
        int code;
        const char* message;
    } cases[] = { { 100, "Read beyond end of file" }, { 5, "File access denied" }, { 4, "Too many open files" },
        { 2, "The specified file was not found" }, { 32, "I/O error 32" } };
    // Code 32 has no text of its own here and falls back to the generic form with its number.
    for (const auto& c : cases) {
        const EInOutError e = EInOutError::FromCode(c.code);
        EXPECT_EQ(e.ErrorCode, c.code);
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
    // These codes are not errno values: on Linux EACCES is 13 and EMFILE is 24, so errno must be
    // translated before FromCode can pick the right text.
    EXPECT_EQ(IoCodeFromErrno(ENOENT), 2);
    EXPECT_EQ(IoCodeFromErrno(EACCES), 5);
    EXPECT_EQ(IoCodeFromErrno(EMFILE), 4);
}

} // namespace
} // namespace brev
