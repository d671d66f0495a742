// The reader's settings file, the zoom steps and the walk back and forward: no widgets.
#include "ui/ComfortSettings.h"
#include "ui/Navigation.h"
#include "ui/ZoomSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace brev::ui {
namespace {

class ComfortSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path() const { return dir.filePath(QStringLiteral("brev/brev.conf")); }

    void Write(const QByteArray& bytes) const
    {
        QDir().mkpath(dir.filePath(QStringLiteral("brev")));
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir dir;
};

TEST_F(ComfortSettingsTest, RoundTripCreatesTheFolder)
{
    ComfortSettings settings;
    settings.zoom = 1.75;
    settings.theme = ThemeChoice::Dark;
    ASSERT_TRUE(settings.Save(Path()));
    EXPECT_EQ(ComfortSettings::Load(Path()), settings);
    settings.theme = ThemeChoice::Light;
    settings.zoom = 0.5;
    ASSERT_TRUE(settings.Save(Path()));
    EXPECT_EQ(ComfortSettings::Load(Path()), settings);
    // Nothing of the write is left beside the file.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("brev"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("brev.conf") });
}

TEST_F(ComfortSettingsTest, MissingFileGivesTheDefaults)
{
    EXPECT_EQ(ComfortSettings::Load(Path()), ComfortSettings());
}

// Damaged or foreign files give the default of each value they spoil, without a word.
TEST_F(ComfortSettingsTest, DamagedFilesFallBackToDefaults)
{
    const struct {
        const char* name;
        QByteArray bytes;
        double zoom;
        ThemeChoice theme;
    } cases[] = {
        { "zoom 0", "zoom=0\ntheme=dark\n", 1.0, ThemeChoice::Dark },
        { "zoom 1e308", "zoom=1e308\n", 1.0, ThemeChoice::System },
        { "zoom inf", "zoom=inf\n", 1.0, ThemeChoice::System },
        { "zoom nan", "zoom=nan\n", 1.0, ThemeChoice::System },
        { "zoom negative", "zoom=-2\n", 1.0, ThemeChoice::System },
        { "zoom text", "zoom=большой\ntheme=light\n", 1.0, ThemeChoice::Light },
        { "zoom between steps snaps", "zoom=1.3\n", 1.25, ThemeChoice::System },
        { "unknown theme", "zoom=2\ntheme=purple\n", 2.0, ThemeChoice::System },
        { "binary", QByteArray("\x00\xff\xfe=\x01zoom\x00=3", 12), 1.0, ThemeChoice::System },
        { "an INI file of another program", "[General]\nzoomFactor=9\ngeometry=@ByteArray(x)\n", 1.0,
            ThemeChoice::System },
        { "lines without =", "zoom\ntheme\n===\n", 1.0, ThemeChoice::System },
        { "huge", QByteArray("zoom=2\n") + QByteArray(ComfortSettings::MaxFileSize, 'x'), 1.0, ThemeChoice::System },
        { "last line without a newline", "theme=dark\nzoom=3", 3.0, ThemeChoice::Dark },
    };
    for (const auto& c : cases) {
        Write(c.bytes);
        const ComfortSettings loaded = ComfortSettings::Load(Path());
        EXPECT_DOUBLE_EQ(loaded.zoom, c.zoom) << c.name;
        EXPECT_EQ(loaded.theme, c.theme) << c.name;
    }
}

TEST_F(ComfortSettingsTest, FolderInPlaceOfTheFileIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(Path()));
    EXPECT_EQ(ComfortSettings::Load(Path()), ComfortSettings());
    EXPECT_FALSE(ComfortSettings().Save(Path()));
    EXPECT_TRUE(QFileInfo(Path()).isDir());
}

// A link where the file should be is neither read nor written through: saving replaces the link.
TEST_F(ComfortSettingsTest, SymbolicLinkIsNeitherFollowedNorWrittenThrough)
{
    const QString target = dir.filePath(QStringLiteral("elsewhere.conf"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("zoom=2\ntheme=dark\n");
    }
    QDir().mkpath(dir.filePath(QStringLiteral("brev")));
    ASSERT_TRUE(QFile::link(target, Path()));
    EXPECT_EQ(ComfortSettings::Load(Path()), ComfortSettings());

    ComfortSettings settings;
    settings.zoom = 1.5;
    ASSERT_TRUE(settings.Save(Path()));
    EXPECT_FALSE(QFileInfo(Path()).isSymLink());
    EXPECT_EQ(ComfortSettings::Load(Path()), settings);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("zoom=2\ntheme=dark\n"));
}

TEST(ZoomStepsTest, WalksFromHalfToThreeTimes)
{
    std::vector<double> up { ZoomSteps::Min };
    while (ZoomSteps::Next(up.back()) != up.back())
        up.push_back(ZoomSteps::Next(up.back()));
    EXPECT_EQ(up, (std::vector<double> { 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0 }));
    std::vector<double> down { ZoomSteps::Max };
    while (ZoomSteps::Previous(down.back()) != down.back())
        down.push_back(ZoomSteps::Previous(down.back()));
    EXPECT_EQ(std::vector<double>(down.rbegin(), down.rend()), up);
    // A factor the engine rounded, or one between steps, goes to the neighbouring step.
    EXPECT_EQ(ZoomSteps::Next(0.6699999), 0.75);
    EXPECT_EQ(ZoomSteps::Previous(1.3), 1.25);
    EXPECT_EQ(ZoomSteps::Next(1.3), 1.5);
}

std::vector<qint32> Walk(Navigation& nav)
{
    while (nav.Back()) { }
    std::vector<qint32> seen { *nav.Current() };
    while (const auto next = nav.Forward())
        seen.push_back(*next);
    return seen;
}

TEST(NavigationTest, BackAndForwardAsABrowser)
{
    using S = Navigation::Source;
    Navigation nav;
    EXPECT_FALSE(nav.Back());
    EXPECT_FALSE(nav.Forward());
    nav.Visit(0, S::Pick);
    nav.Visit(5, S::Pick);
    nav.Visit(5, S::Pick); // the same article again is no new step
    nav.Visit(7, S::Pick);
    EXPECT_EQ(nav.Back(), 5);
    EXPECT_EQ(nav.Back(), 0);
    EXPECT_FALSE(nav.Back());
    EXPECT_EQ(nav.Forward(), 5);
    // A new article drops what lay ahead.
    nav.Visit(9, S::Pick);
    EXPECT_FALSE(nav.CanGoForward());
    EXPECT_EQ(Walk(nav), (std::vector<qint32> { 0, 5, 9 }));
}

TEST(NavigationTest, RunOfTypingKeepsItsLastFind)
{
    using S = Navigation::Source;
    Navigation nav;
    nav.Visit(0, S::Pick);
    nav.Visit(10, S::Typing); // д
    nav.Visit(12, S::Typing); // до
    nav.Visit(13, S::Typing); // дом
    nav.Visit(20, S::Pick);
    nav.Visit(30, S::Typing); // a new run after a pick
    EXPECT_EQ(Walk(nav), (std::vector<qint32> { 0, 13, 20, 30 }));

    Navigation ended;
    ended.Visit(1, S::Typing);
    ended.EndTypingRun();
    ended.Visit(2, S::Typing);
    EXPECT_EQ(Walk(ended), (std::vector<qint32> { 1, 2 }));

    // Typing after going back starts a run of its own, and does not overwrite the entry gone back to.
    Navigation back;
    back.Visit(1, S::Pick);
    back.Visit(2, S::Typing);
    back.Visit(3, S::Typing);
    EXPECT_EQ(back.Back(), 1);
    back.Visit(4, S::Typing);
    back.Visit(5, S::Typing);
    EXPECT_EQ(Walk(back), (std::vector<qint32> { 1, 5 }));

    // Typing back to where the run began leaves one entry.
    Navigation same;
    same.Visit(1, S::Pick);
    same.Visit(2, S::Typing);
    same.Visit(1, S::Typing);
    EXPECT_EQ(Walk(same), (std::vector<qint32> { 1 }));
}

TEST(NavigationTest, KeepsTheNewestEntries)
{
    Navigation nav;
    for (qint32 i = 0; i < Navigation::MaxEntries + 5; ++i)
        nav.Visit(i, Navigation::Source::Pick);
    EXPECT_EQ(qsizetype(nav.Entries().size()), Navigation::MaxEntries);
    EXPECT_EQ(nav.Entries().front(), 5);
    EXPECT_EQ(nav.Back(), Navigation::MaxEntries + 3);
}

} // namespace
} // namespace brev::ui
