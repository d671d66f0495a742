#include "cli/UnknownCommand.h"
#include "cli/Brevdict.h"
#include "support/TempDictionary.h"

#include <QBuffer>
#include <QProcess>

#include <gtest/gtest.h>

#include <sstream>
#include <string_view>

namespace brev {
namespace {

class Unknown : public ::testing::Test {
protected:
    struct Result {
        int code;
        QString out;
    };

    Result Filter(const QByteArray& input, qsizetype seenLimit = cli::kUnknownSeenLimit)
    {
        QBuffer buffer;
        buffer.setData(input);
        buffer.open(QIODevice::ReadOnly);
        std::ostringstream out, err;
        const int code = cli::PrintUnknownWords(*dict_, buffer, { out, err }, seenLimit);
        EXPECT_EQ(err.str(), "");
        return { code, QString::fromStdString(out.str()) };
    }

    test::TempDictionary files_ { { { QStringLiteral("ДОМ"), QStringLiteral("дом — здание.") },
                                      { QStringLiteral("ЕЛКА"), QStringLiteral("ёлка — дерево.") },
                                      { QStringLiteral("КОРОВА"), QStringLiteral("корова — животное.") },
                                      { QStringLiteral("СЛОВО"), QStringLiteral("слово — единица речи.") } },
        true };
    std::unique_ptr<Dictionary> dict_ = test::OpenDictionary(files_.Root(), false);
};

TEST_F(Unknown, PrintsEachWordNoLookupFindsOnceInOrder)
{
    using namespace std::string_view_literals;
    const struct {
        std::string_view input;
        const char16_t* output;
    } cases[] = {
        { ""sv, u"" },
        { "дом, ёлка и корова."sv, u"и\n" },
        // Each once, as first spelt; case and Ё as the search folds them.
        { "щавель Щавель ЩАВЕЛЬ щавель кот"sv, u"щавель\nкот\n" },
        // What a lookup forgives is found: forms, stress marks, the Latin layout, a beginning.
        { "словами сло\xcc\x81во ckjdj rjhjdf дома ко"sv, u"" },
        { "карова rfhjdf"sv, u"карова\nrfhjdf\n" },
        // Words as Unicode splits them: a hyphen parts them, an apostrophe between letters does
        // not; numbers and punctuation are no words, letters with digits are.
        { "дом-корова 42 3.14 ... дом2 O'Neil"sv, u"дом2\nO'Neil\n" },
        // Bytes that are not UTF-8, and NUL, end a word.
        { "кот\xff\xfe"
          "дом\0\0пёс"sv,
            u"кот\nпёс\n" },
        { "\r\n\t  кит\r\n"sv, u"кит\n" },
    };
    for (const auto& c : cases) {
        const Result r = Filter(QByteArray(c.input.data(), qsizetype(c.input.size())));
        EXPECT_EQ(r.out, QString::fromUtf16(c.output)) << c.input;
        EXPECT_EQ(r.code, r.out.isEmpty() ? cli::ExitOk : cli::ExitNoMatch) << c.input;
    }
}

TEST_F(Unknown, ReadsALongInputPieceByPiece)
{
    // Words cut by the end of a piece of input, a letter split between its bytes included, are
    // read whole; repeats far apart still come out once. A run without a word boundary comes out
    // in words of 65,536 characters (here twice the same).
    QByteArray input;
    for (int i = 0; input.size() < (1 << 20); ++i)
        input += (i % 3 == 0 ? "корова щавель " : (i % 3 == 1 ? "ёлка. " : "слово, кот\n"));
    input += QByteArray(1 << 17, 'x') + " конец";
    const Result r = Filter(input);
    EXPECT_EQ(r.out, QStringLiteral("щавель\nкот\n") + QString(1 << 16, u'x') + QStringLiteral("\nконец\n"));
}

TEST_F(Unknown, RemembersTheWordsSeenUpToItsBound)
{
    EXPECT_EQ(Filter("кот пёс кит кот пёс кит", 2).out, QStringLiteral("кот\nпёс\nкит\nкот\nпёс\nкит\n"));
    EXPECT_EQ(Filter("кот пёс кот пёс", 2).out, QStringLiteral("кот\nпёс\n"));
}

TEST_F(Unknown, ReadsAFileOrStandardInput)
{
    files_.WriteFile(QStringLiteral("text.txt"), "кот и дом");
    std::ostringstream out, err;
    EXPECT_EQ(cli::Run({ QStringLiteral("-C"), files_.Root(), QStringLiteral("unknown"), QStringLiteral("text.txt") },
                  { out, err }),
        cli::ExitNoMatch);
    EXPECT_EQ(out.str(), "кот\nи\n");

    std::ostringstream none, missing;
    EXPECT_EQ(cli::Run({ QStringLiteral("-C"), files_.Root(), QStringLiteral("unknown"), QStringLiteral("absent.txt") },
                  { none, missing }),
        cli::ExitFailure);
    EXPECT_NE(missing.str().find("absent.txt"), std::string::npos);
    EXPECT_EQ(cli::Run({ QStringLiteral("-C"), files_.Root(), QStringLiteral("unknown"), QStringLiteral("a"),
                           QStringLiteral("b") },
                  { none, missing }),
        cli::ExitUsage);

    QProcess p;
    p.start(QStringLiteral(BREVDICT_PATH), { QStringLiteral("-C"), files_.Root(), QStringLiteral("unknown") });
    ASSERT_TRUE(p.waitForStarted(30000));
    p.write("дом пёс\nпёс ёлка");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), cli::ExitNoMatch);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("пёс\n"));
}

} // namespace
} // namespace brev
