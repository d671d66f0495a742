#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "support/TempDictionary.h"

#include <QDir>

#include <gtest/gtest.h>

namespace brev {
namespace {

QByteArray Record()
{
    LetterIndex index;
    index.OtherRange = { -1, 7 };
    for (int k = 0; k < 26; ++k)
        index.LatinRanges[k] = { 100 + k, 200 + k };
    for (int m = 0; m < 32; ++m)
        index.CyrillicRanges[m] = { -300 - m, 0x7FFFFFF0 + (m % 15) };
    return test::TempDictionary::LetterIndexBytes(index);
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
    for (const auto& c : cases) {
        const EInOutError e = EInOutError::FromCode(c.code);
        EXPECT_EQ(e.ErrorCode, c.code);
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(IoCodeFromErrno(ENOENT), 2);
    EXPECT_EQ(IoCodeFromErrno(EACCES), 5);
    EXPECT_EQ(IoCodeFromErrno(EMFILE), 4);
}

} // namespace
} // namespace brev
