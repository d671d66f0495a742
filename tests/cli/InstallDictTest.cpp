#include "cli/InstallDict.h"
#include "support/TempDictionary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

namespace brev {
namespace {

struct Result {
    int code;
    QString out;
    QString err;
    int asked; // how many questions were put
};

// A data folder in a temporary home, a sample and a freshly built dictionary to install.
class InstallDict : public ::testing::Test {
protected:
    InstallDict()
    {
        QDir().mkpath(sample_.Path(QStringLiteral("share")));
        dataFolder_ = home_.filePath(QStringLiteral("brev"));
    }

    Result Install(const QString& source, bool yes = false, std::optional<bool> answer = std::nullopt)
    {
        std::ostringstream out, err;
        int asked = 0;
        cli::Ask ask;
        if (answer)
            ask = [&](const QString& question) {
                ++asked;
                EXPECT_TRUE(question.contains(Target())) << question.toStdString();
                return *answer;
            };
        const int code = cli::InstallDictionary({ source, dataFolder_, SampleBrev(), yes }, ask, { out, err, false });
        return { code, QString::fromStdString(out.str()), QString::fromStdString(err.str()), asked };
    }

    QString Target() const { return dataFolder_ + QStringLiteral("/brev"); }
    QString SampleBrev() const { return sample_.Path(QStringLiteral("brev")); }
    QByteArray Installed(const QString& ext) const
    {
        QFile f(Target() + QStringLiteral("/brev") + ext);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Nothing but brev (and what the test put there) is left in the data folder.
    QStringList DataFolderEntries() const
    {
        return QDir(dataFolder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    }
    void PutOwnDictionary()
    {
        QDir().mkpath(Target());
        QFile f(Target() + QStringLiteral("/brev.ogl"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("own");
    }

    QTemporaryDir home_;
    QString dataFolder_;
    test::TempDictionary sample_ { { { QStringLiteral("ОБРАЗЕЦ"), QStringLiteral("образец") } } };
    test::TempDictionary built_ { { { QStringLiteral("ДОМ"), QStringLiteral("дом — здание.") },
                                      { QStringLiteral("ЛЕС"), QStringLiteral("лес — деревья.") } },
        true };
};

TEST_F(InstallDict, CopiesTheThreeFilesIntoANewDataFolder)
{
    for (const QString& source : { built_.Root(), built_.Path(QStringLiteral("brev")) }) {
        QDir(dataFolder_).removeRecursively();
        const Result r = Install(source);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.asked, 0);
        EXPECT_TRUE(r.out.contains(Target())) << r.out.toStdString();
        EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") });
        for (const QString& ext : { QStringLiteral(".ogl"), QStringLiteral(".uvs"), QStringLiteral(".dvc") })
            EXPECT_EQ(Installed(ext), built_.ReadFile(QStringLiteral("brev/brev") + ext)) << ext.toStdString();
        EXPECT_FALSE(QFileInfo(Target()).isSymLink());
    }
    // Installing what is installed changes nothing.
    const Result again = Install(dataFolder_);
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") });
}

TEST_F(InstallDict, TheLauncherLinkToTheSampleIsReplacedWithoutAsking)
{
    // The sample installed here, and one installed elsewhere before that is gone now.
    for (const QString& link : { SampleBrev(), QStringLiteral("/opt/old/share/brev/sample/brev") }) {
        QDir(dataFolder_).removeRecursively();
        QDir().mkpath(dataFolder_);
        ASSERT_TRUE(QFile::link(link, Target()));
        const Result r = Install(built_.Root(), false, false);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.asked, 0) << link.toStdString();
        EXPECT_FALSE(QFileInfo(Target()).isSymLink());
        EXPECT_EQ(Installed(QStringLiteral(".ogl")), built_.ReadFile(QStringLiteral("brev/brev.ogl")));
    }
    // The sample itself is untouched.
    EXPECT_TRUE(QFileInfo::exists(SampleBrev() + QStringLiteral("/brev.ogl")));
    EXPECT_TRUE(QFileInfo::exists(SampleBrev() + QStringLiteral("/brev.uvs")));
}

// Anything else there is the user's: replaced only on a yes, and without one nothing changes.
TEST_F(InstallDict, TheUsersOwnDictionaryIsReplacedOnlyOnAYes)
{
    struct Case {
        const char* name;
        bool yes;
        std::optional<bool> answer;
        int code;
        int asked;
        bool replaced;
    } const cases[] = {
        { "nobody to ask", false, std::nullopt, 1, 0, false },
        { "answered no", false, false, 1, 1, false },
        { "answered yes", false, true, 0, 1, true },
        { "--yes", true, std::nullopt, 0, 0, true },
    };
    for (const Case& c : cases) {
        QDir(dataFolder_).removeRecursively();
        PutOwnDictionary();
        const Result r = Install(built_.Root(), c.yes, c.answer);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.asked, c.asked) << c.name;
        EXPECT_EQ(Installed(QStringLiteral(".ogl")),
            c.replaced ? built_.ReadFile(QStringLiteral("brev/brev.ogl")) : QByteArray("own"))
            << c.name;
        EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") }) << c.name;
        if (!c.answer && !c.yes) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("--yes"))) << r.err.toStdString();
        }
    }

    // A link of the user's own, to another dictionary, counts as theirs: the link is replaced, the
    // dictionary it pointed to stays.
    QDir(dataFolder_).removeRecursively();
    QDir().mkpath(dataFolder_);
    test::TempDictionary elsewhere({ { QStringLiteral("ЧУЖОЙ"), QStringLiteral("чужой") } });
    ASSERT_TRUE(QFile::link(elsewhere.Path(QStringLiteral("brev")), Target()));
    EXPECT_EQ(Install(built_.Root()).code, 1);
    EXPECT_TRUE(QFileInfo(Target()).isSymLink());
    const Result yes = Install(built_.Root(), false, true);
    EXPECT_EQ(yes.code, 0);
    EXPECT_EQ(yes.asked, 1);
    EXPECT_FALSE(QFileInfo(Target()).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere.Path(QStringLiteral("brev/brev.ogl"))));

    // So is one that leads nowhere for now (a stick that is not plugged in).
    QDir(Target()).removeRecursively();
    ASSERT_TRUE(QFile::link(QStringLiteral("/media/stick/brev"), Target()));
    EXPECT_EQ(Install(built_.Root()).code, 1);
    EXPECT_TRUE(QFileInfo(Target()).isSymLink());
}

TEST_F(InstallDict, ABrokenSourceChangesNothing)
{
    PutOwnDictionary();
    QTemporaryDir empty;
    const Result none = Install(empty.path(), true);
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no dictionary in"))) << none.err.toStdString();

    // Files of the right names that do not open: a letter index of the wrong size.
    built_.WriteFile(QStringLiteral("brev/brev.dvc"), QByteArray(100, '\0'));
    const Result broken = Install(built_.Root(), true);
    EXPECT_EQ(broken.code, 2);
    EXPECT_TRUE(broken.err.contains(QStringLiteral("does not open"))) << broken.err.toStdString();
    EXPECT_EQ(Installed(QStringLiteral(".ogl")), QByteArray("own"));
    EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") });
}

TEST(UserDataFolder, FollowsXdgDataHomeWhenAbsolute)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString home = QDir::homePath() + QStringLiteral("/.local/share/brev");
    struct Case {
        const char* value; // nullptr: unset
        QString expected;
    } const cases[] = {
        { "/srv/data", QStringLiteral("/srv/data/brev") },
        { "/srv/data/", QStringLiteral("/srv/data/brev") },
        { "", home },
        { "relative/data", home },
        { nullptr, home },
    };
    for (const Case& c : cases) {
        if (c.value)
            qputenv("XDG_DATA_HOME", c.value);
        else
            qunsetenv("XDG_DATA_HOME");
        EXPECT_EQ(cli::UserDataFolder(), c.expected) << (c.value ? c.value : "(unset)");
    }
    qputenv("XDG_DATA_HOME", saved);
}

// The real binary, with standard input not a terminal: a dictionary of the user's own stays
// unless --yes is given.
TEST_F(InstallDict, TheExecutableNeedsYesWithoutATerminal)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path());
    p.setProcessEnvironment(env);
    const auto run = [&](const QStringList& args) {
        p.start(QStringLiteral(BREVDICT_PATH), args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    };
    EXPECT_EQ(run({ QStringLiteral("install-dict"), built_.Root() }), 0);
    EXPECT_EQ(Installed(QStringLiteral(".uvs")), built_.ReadFile(QStringLiteral("brev/brev.uvs")));

    built_.WriteFile(QStringLiteral("brev/brev.uvs"), sample_.ReadFile(QStringLiteral("brev/brev.uvs")));
    built_.WriteFile(QStringLiteral("brev/brev.ogl"), sample_.ReadFile(QStringLiteral("brev/brev.ogl")));
    QFile::remove(built_.Path(QStringLiteral("brev/brev.dvc")));
    EXPECT_EQ(run({ QStringLiteral("install-dict"), built_.Root() }), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("--yes")));
    EXPECT_TRUE(QFileInfo::exists(Target() + QStringLiteral("/brev.dvc")));

    EXPECT_EQ(run({ QStringLiteral("-C"), built_.Root(), QStringLiteral("install-dict"), QStringLiteral("--yes"),
                  QStringLiteral(".") }),
        0);
    EXPECT_EQ(Installed(QStringLiteral(".uvs")), sample_.ReadFile(QStringLiteral("brev/brev.uvs")));
    EXPECT_FALSE(QFileInfo::exists(Target() + QStringLiteral("/brev.dvc")));

    for (const QStringList& bad : { QStringList { QStringLiteral("install-dict") },
             QStringList { QStringLiteral("install-dict"), QStringLiteral("a"), QStringLiteral("b") },
             QStringList { QStringLiteral("install-dict"), QStringLiteral("--force"), built_.Root() } })
        EXPECT_EQ(run(bad), 64) << bad.join(u' ').toStdString();
}

} // namespace
} // namespace brev
