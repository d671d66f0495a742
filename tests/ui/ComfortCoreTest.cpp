// The reader's settings file, the zoom steps and the walk back and forward: no widgets.
#include "ui/ComfortSettings.h"
#include "ui/Navigation.h"
#include "ui/ZoomSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace brev::ui {

// Found by GoogleTest beside the type, so a failed comparison names the steps.
void PrintTo(const Navigation::Step& step, std::ostream* out)
{
    if (step.IsResults())
        *out << "results for \"" << step.query.toStdString() << '"';
    else
        *out << "article " << step.entry;
}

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

using Step = Navigation::Step;

// An article's step and a results page's.
Step A(qint32 entry)
{
    return Step::Article(entry);
}
Step R(const char* query)
{
    return Step::Results(QString::fromUtf8(query));
}

// Every step from the first to the last, walked back to the start and forward to the end.
std::vector<Step> Walk(Navigation& nav)
{
    while (nav.Back()) { }
    std::vector<Step> seen { *nav.Current() };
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
    EXPECT_EQ(nav.Back(), A(5));
    EXPECT_EQ(nav.Back(), A(0));
    EXPECT_FALSE(nav.Back());
    EXPECT_EQ(nav.Forward(), A(5));
    // A new article drops what lay ahead.
    nav.Visit(9, S::Pick);
    EXPECT_FALSE(nav.CanGoForward());
    EXPECT_EQ(Walk(nav), (std::vector<Step> { A(0), A(5), A(9) }));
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
    EXPECT_EQ(Walk(nav), (std::vector<Step> { A(0), A(13), A(20), A(30) }));

    Navigation ended;
    ended.Visit(1, S::Typing);
    ended.EndTypingRun();
    ended.Visit(2, S::Typing);
    EXPECT_EQ(Walk(ended), (std::vector<Step> { A(1), A(2) }));

    // Typing after going back starts a run of its own, and does not overwrite the entry gone back to.
    Navigation back;
    back.Visit(1, S::Pick);
    back.Visit(2, S::Typing);
    back.Visit(3, S::Typing);
    EXPECT_EQ(back.Back(), A(1));
    back.Visit(4, S::Typing);
    back.Visit(5, S::Typing);
    EXPECT_EQ(Walk(back), (std::vector<Step> { A(1), A(5) }));

    // Typing back to where the run began leaves one entry.
    Navigation same;
    same.Visit(1, S::Pick);
    same.Visit(2, S::Typing);
    same.Visit(1, S::Typing);
    EXPECT_EQ(Walk(same), (std::vector<Step> { A(1) }));
}

// Results pages are steps among the articles: walked onto, dropped when a new step comes after
// going back, one step for the same query twice in a row, and the end of a run of typing.
TEST(NavigationTest, ResultsPagesAreStepsAmongTheArticles)
{
    using S = Navigation::Source;
    Navigation nav;
    nav.Visit(1, S::Typing); // лошадь, typed
    nav.VisitResults(QStringLiteral("лошадь"));
    nav.VisitResults(QStringLiteral("лошадь")); // searched again, or more of it asked for
    nav.Visit(4, S::Pick); // a result clicked
    EXPECT_EQ(Walk(nav), (std::vector<Step> { A(1), R("лошадь"), A(4) }));
    EXPECT_EQ(nav.Back(), R("лошадь"));
    EXPECT_EQ(nav.Back(), A(1));
    EXPECT_FALSE(nav.Back());
    EXPECT_EQ(nav.Forward(), R("лошадь"));
    EXPECT_EQ(nav.Forward(), A(4));
    EXPECT_FALSE(nav.Forward());

    // Another query is another step; the one before it stays, and so does a query in another case.
    nav.VisitResults(QStringLiteral("телега"));
    nav.VisitResults(QStringLiteral("Телега"));
    EXPECT_EQ(Walk(nav), (std::vector<Step> { A(1), R("лошадь"), A(4), R("телега"), R("Телега") }));

    // A new step after going back drops the steps ahead, results pages or articles.
    Navigation back;
    back.Visit(1, S::Pick);
    back.VisitResults(QStringLiteral("ёж"));
    back.Visit(2, S::Pick);
    back.VisitResults(QStringLiteral("игла"));
    EXPECT_EQ(back.Back(), A(2));
    EXPECT_EQ(back.Back(), R("ёж"));
    back.Visit(3, S::Pick);
    EXPECT_FALSE(back.CanGoForward());
    EXPECT_EQ(Walk(back), (std::vector<Step> { A(1), R("ёж"), A(3) }));
    EXPECT_EQ(back.Back(), R("ёж"));
    back.VisitResults(QStringLiteral("ёж")); // the page gone back to, shown again
    EXPECT_TRUE(back.CanGoForward());
    back.VisitResults(QStringLiteral("еж"));
    EXPECT_EQ(Walk(back), (std::vector<Step> { A(1), R("ёж"), R("еж") }));

    // A results page ends a run of typing: the next typed find is a step of its own, and does not
    // overwrite the article typed before the page.
    Navigation typed;
    typed.Visit(1, S::Typing);
    typed.Visit(2, S::Typing);
    typed.VisitResults(QStringLiteral("до"));
    typed.Visit(3, S::Typing);
    typed.Visit(5, S::Typing);
    EXPECT_EQ(Walk(typed), (std::vector<Step> { A(2), R("до"), A(5) }));

    // Steps of either kind count towards the bound.
    Navigation bounded;
    for (qint32 i = 0; i < Navigation::MaxEntries; ++i) {
        bounded.Visit(i, S::Pick);
        bounded.VisitResults(QString::number(i));
    }
    EXPECT_EQ(qsizetype(bounded.Steps().size()), Navigation::MaxEntries);
    EXPECT_EQ(bounded.Steps().front(), A(qint32(Navigation::MaxEntries) / 2));
    EXPECT_EQ(bounded.Current(), Step::Results(QString::number(Navigation::MaxEntries - 1)));
}

TEST(NavigationTest, KeepsTheNewestEntries)
{
    Navigation nav;
    for (qint32 i = 0; i < Navigation::MaxEntries + 5; ++i)
        nav.Visit(i, Navigation::Source::Pick);
    EXPECT_EQ(qsizetype(nav.Steps().size()), Navigation::MaxEntries);
    EXPECT_EQ(nav.Steps().front(), A(5));
    EXPECT_EQ(nav.Back(), A(qint32(Navigation::MaxEntries) + 3));
}

} // namespace
} // namespace brev::ui
