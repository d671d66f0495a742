#include "ui/HistoryFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brev::ui {
namespace {

// What the viewer saves it must read back unchanged, also when the Windows-1251 bytes of the first
// entry look like a byte-order mark.
TEST(HistoryFileRoundTrip, FirstEntryThatLooksLikeAMark)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("history.trv"));
    const struct {
        const char* name;
        QStringList entries;
        QByteArray start; // the file's first bytes
    } cases[] = {
        { "яю: FF FE", { QStringLiteral("яющий"), QStringLiteral("дом") }, "\xEF\xBB\xBF" },
        { "юя: FE FF", { QStringLiteral("юя") }, "\xEF\xBB\xBF" },
        { "п»ї: EF BB BF", { QStringLiteral("п»їx"), QStringLiteral("кот") }, "\xEF\xBB\xBF" },
        { "я alone stays Windows-1251", { QStringLiteral("я"), QStringLiteral("ю") }, "\xFF\r\n\xFE" },
        { "a later entry does not matter", { QStringLiteral("дом"), QStringLiteral("яю") }, "\xE4\xEE\xEC" },
    };
    for (const auto& c : cases) {
        SaveHistoryFile(path, c.entries);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith(c.start)) << c.name;
        EXPECT_EQ(LoadHistoryFile(path), c.entries) << c.name;
    }
}

} // namespace
} // namespace brev::ui
