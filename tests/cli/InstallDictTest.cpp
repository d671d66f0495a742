/*
 * Runs the installing of a dictionary against temporary folders, first by calling
 * cli::InstallDictionary in-process with string streams and a scripted answer, and in the last
 * test by starting the real executable. Each fixture test brings the data folder into a known
 * state (absent, a link, or a folder with a marker file), installs, then compares the exit code,
 * the number of questions, the messages and the bytes on disk. Two more tests set XDG_DATA_HOME
 * and check the path cli::UserDataFolder gives for it. The umask and that variable belong to the
 * whole process, so tests that change them in-process put them back.
 */
#include "cli/InstallDict.h"
#include "support/TempDictionary.h"

#include "dictionary/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include <sys/stat.h>

namespace brev {
namespace {

// The count of questions tells apart two refusals that share exit code 1: one after an answered no
// (asked is 1) and one where nobody could be asked (asked is 0).
struct InstallResult {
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
        // Only the path is set here. The folder itself does not exist until a test or the install
        // makes it, so a plain Install also covers a data folder that is not there yet.
        dataFolder_ = home_.filePath(QStringLiteral("brev"));
    }

    // Runs one install with the fixture's data folder and sample. Leaving out the answer passes an
    // empty Ask, which stands for a run with nobody to ask; true or false passes one that counts
    // its calls, checks that the question names the target, and gives that answer.
    InstallResult Install(const QString& source, bool yes = false, std::optional<bool> answer = std::nullopt)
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

    // The tests find a real folder, a link or nothing at this path, so whether it is a link is
    // checked apart from its contents.
    QString Target() const { return dataFolder_ + QStringLiteral("/brev"); }
    QString SampleBrev() const { return sample_.Path(QStringLiteral("brev")); }
    // Reads through a link at the target too. A file that cannot be opened comes back as empty
    // bytes, so a missing copy shows as a mismatch only where the expected bytes are not empty.
    QByteArray Installed(const QString& ext) const
    {
        QFile f(Target() + QStringLiteral("/brev") + ext);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Nothing but brev (and what the test put there) is left in the data folder.
    QStringList DataFolderEntries() const
    {
        // Hidden and System are needed to see dot-named leftovers, dangling links and FIFOs, which
        // a plain listing leaves out.
        return QDir(dataFolder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    }
    // Three bytes in brev.ogl are enough to stand for a dictionary of the user's, and finding
    // "own" there later proves it was not touched. A failed ASSERT here leaves only this helper,
    // not the calling test.
    void PutOwnDictionary()
    {
        QDir().mkpath(Target());
        QFile f(Target() + QStringLiteral("/brev.ogl"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("own");
    }

    QTemporaryDir home_;
    QString dataFolder_;
    // The two dictionaries hold different words, so the bytes of an installed file tell which of
    // them it came from.
    test::TempDictionary sample_ { { { QStringLiteral("ОБРАЗЕЦ"), QStringLiteral("образец") } } };
    test::TempDictionary built_ { { { QStringLiteral("ДОМ"), QStringLiteral("дом — здание.") },
                                      { QStringLiteral("ЛЕС"), QStringLiteral("лес — деревья.") } },
        true };
};

TEST_F(InstallDict, CopiesTheThreeFilesIntoANewDataFolder)
{
    // The source may be given as the folder that holds brev or as brev itself; both must install
    // the same files.
    for (const QString& source : { built_.Root(), built_.Path(QStringLiteral("brev")) }) {
        QDir(dataFolder_).removeRecursively();
        const InstallResult r = Install(source);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.asked, 0);
        EXPECT_TRUE(r.out.contains(Target())) << r.out.toStdString();
        EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") });
        for (const QString& ext : { QStringLiteral(".ogl"), QStringLiteral(".uvs"), QStringLiteral(".dvc") })
            EXPECT_EQ(Installed(ext), built_.ReadFile(QStringLiteral("brev/brev") + ext)) << ext.toStdString();
        EXPECT_FALSE(QFileInfo(Target()).isSymLink());
    }
    // Installing what is installed changes nothing.
    const InstallResult again = Install(dataFolder_);
    // The source here is also the target. There was no yes and nobody to ask, which would give 1
    // for a replacement, so 0 shows that this case needs no consent.
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") });
}

TEST_F(InstallDict, TheLauncherLinkToTheSampleIsReplacedWithoutAsking)
{
    // The sample installed here, and one installed elsewhere before that is gone now.
    for (const QString& link : { SampleBrev(), QStringLiteral("/opt/old/share/brev/sample/brev") }) {
        QDir(dataFolder_).removeRecursively();
        QDir().mkpath(dataFolder_);
        // The second link leads nowhere, so only the path written in it can mark it as a
        // launcher's link.
        ASSERT_TRUE(QFile::link(link, Target()));
        // The scripted answer is no, so if a question were put, the install would end with 1 and
        // leave the link.
        const InstallResult r = Install(built_.Root(), false, false);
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
    // Exit code 1 means that consent was lacking; a bad source gives 2 in the tests below. With
    // "answered no" the question is put once, the code is 1 and the file still reads "own"; with
    // "--yes" no question is put and the file is replaced.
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
        // A round that replaced the dictionary must not leave its files for the next one.
        QDir(dataFolder_).removeRecursively();
        PutOwnDictionary();
        const InstallResult r = Install(built_.Root(), c.yes, c.answer);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.asked, c.asked) << c.name;
        EXPECT_EQ(Installed(QStringLiteral(".ogl")),
            c.replaced ? built_.ReadFile(QStringLiteral("brev/brev.ogl")) : QByteArray("own"))
            << c.name;
        EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") }) << c.name;
        // Only where no question could be put does the message have to name the option that gives
        // consent.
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
    const InstallResult yes = Install(built_.Root(), false, true);
    EXPECT_EQ(yes.code, 0);
    EXPECT_EQ(yes.asked, 1);
    EXPECT_FALSE(QFileInfo(Target()).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere.Path(QStringLiteral("brev/brev.ogl"))));

    // So is one that leads nowhere for now (a stick that is not plugged in).
    QDir(Target()).removeRecursively();
    // This link dangles like the old launcher link in the test above, yet it needs consent: being
    // broken does not by itself make a link replaceable.
    ASSERT_TRUE(QFile::link(QStringLiteral("/media/stick/brev"), Target()));
    EXPECT_EQ(Install(built_.Root()).code, 1);
    EXPECT_TRUE(QFileInfo(Target()).isSymLink());
}

TEST_F(InstallDict, ABrokenSourceChangesNothing)
{
    PutOwnDictionary();
    QTemporaryDir empty;
    // Consent is given in advance, so the refusal can come only from the source.
    const InstallResult none = Install(empty.path(), true);
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no dictionary in"))) << none.err.toStdString();

    // Files of the right names that do not open: a letter index of the wrong size.
    built_.WriteFile(QStringLiteral("brev/brev.dvc"), QByteArray(100, '\0'));
    const InstallResult broken = Install(built_.Root(), true);
    EXPECT_EQ(broken.code, 2);
    EXPECT_TRUE(broken.err.contains(QStringLiteral("does not open"))) << broken.err.toStdString();
    // Even with yes given, a source that does not open must be turned down before the installed
    // files are changed.
    EXPECT_EQ(Installed(QStringLiteral(".ogl")), QByteArray("own"));
    EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") });
}

// A downloaded dictionary's folder may hold a link to a file of the user's (a key, say) under a
// dictionary file's name, or something that is no file at all: nothing is installed, and what was
// installed stays.
TEST_F(InstallDict, ALinkOrAnythingButAFileInTheSourceIsRefused)
{
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("id_rsa"));
    QFile key(secret);
    ASSERT_TRUE(key.open(QIODevice::WriteOnly));
    key.write("PRIVATE KEY");
    // Closing writes out the buffered bytes before a link to the file is used.
    key.close();
    ASSERT_TRUE(QDir().mkpath(outside.filePath(QStringLiteral("brev"))));
    // These are real files from a good dictionary, so in the last case the link at brev is what
    // gets the source refused, not missing files behind it.
    for (const char* name : { "brev.ogl", "brev.uvs" })
        QFile::copy(built_.Path(QStringLiteral("brev/") + QLatin1String(name)),
            outside.filePath(QStringLiteral("brev/") + QLatin1String(name)));
    const struct {
        const char* name;
        // Spoils one entry of a fresh source. Each one removes the good entry first, because
        // making a link, a FIFO or a folder fails where the name is taken.
        std::function<void(const test::TempDictionary&)> plant;
        const char* error;
    } cases[] = {
        { "article file a link to a key",
            [&](const test::TempDictionary& d) {
                QFile::remove(d.Path(QStringLiteral("brev/brev.uvs")));
                QFile::link(secret, d.Path(QStringLiteral("brev/brev.uvs")));
            },
            "brev.uvs is a symbolic link" },
        { "letter index a FIFO",
            [&](const test::TempDictionary& d) {
                // Opening a FIFO for reading blocks until a writer comes, so an install that
                // opened the file before looking at its type could hang here.
                QFile::remove(d.Path(QStringLiteral("brev/brev.dvc")));
                ::mkfifo(QFile::encodeName(d.Path(QStringLiteral("brev/brev.dvc"))).constData(), 0600);
            },
            "brev.dvc is not a regular file" },
        { "word list a folder",
            [&](const test::TempDictionary& d) {
                QFile::remove(d.Path(QStringLiteral("brev/brev.ogl")));
                QDir().mkpath(d.Path(QStringLiteral("brev/brev.ogl")));
            },
            "brev.ogl is not a regular file" },
        { "brev/ a link to a folder elsewhere",
            [&](const test::TempDictionary& d) {
                QDir(d.Path(QStringLiteral("brev"))).removeRecursively();
                QFile::link(outside.filePath(QStringLiteral("brev")), d.Path(QStringLiteral("brev")));
            },
            "brev is a symbolic link" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataFolder_).removeRecursively();
        PutOwnDictionary();
        // Built anew in each round, since the planting damages it and the next case must have just
        // one thing wrong.
        test::TempDictionary source { { { QStringLiteral("ДОМ"), QStringLiteral("дом") } }, true };
        c.plant(source);
        const InstallResult r = Install(source.Root(), true);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.error))) << r.err.toStdString();
        EXPECT_EQ(Installed(QStringLiteral(".ogl")), QByteArray("own"));
        EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") });
    }
}

// Whatever modes the source's files had, the installed ones are for their owner to write and for
// everyone to read, less what the umask takes.
TEST_F(InstallDict, TheCopiesHaveModeSixFourFourLessTheUmask)
{
    ::chmod(QFile::encodeName(built_.Path(QStringLiteral("brev/brev.ogl"))).constData(), 0666);
    ::chmod(QFile::encodeName(built_.Path(QStringLiteral("brev/brev.uvs"))).constData(), 0777);
    ::chmod(QFile::encodeName(built_.Path(QStringLiteral("brev/brev.dvc"))).constData(), 04755);
    // The expected mode is 0644 with the umask's bits cleared: 022 leaves 0644, and 077 leaves
    // 0600.
    for (const mode_t mask : { mode_t(022), mode_t(077) }) {
        QDir(dataFolder_).removeRecursively();
        // The old umask is put back straight after the call, before an ASSERT can leave the test
        // and pass the mask on to later ones.
        const mode_t saved = ::umask(mask);
        const InstallResult r = Install(built_.Root());
        ::umask(saved);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        for (const char* name : { "brev.ogl", "brev.uvs", "brev.dvc" }) {
            struct stat st { };
            ASSERT_EQ(::lstat(QFile::encodeName(Target() + u'/' + QLatin1String(name)).constData(), &st), 0);
            // The mask 07777 takes in the setuid, setgid and sticky bits, so the source's 04755
            // must arrive as plain 0644 under umask 022, without its setuid bit.
            EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask) << name << " under umask " << mask;
        }
    }
}

// Replacing a dictionary takes only its own files: a note of the user's in its folder stays, and a
// link put in the folder's place while the copy is made is removed, not followed.
TEST_F(InstallDict, AReplacedFolderLosesOnlyTheDictionarysOwnFiles)
{
    PutOwnDictionary();
    QFile notes(Target() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("мои заметки");
    notes.close();
    const InstallResult r = Install(built_.Root(), true);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(Installed(QStringLiteral(".ogl")), built_.ReadFile(QStringLiteral("brev/brev.ogl")));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("мои заметки"));
    notes.close();
    EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") });

    // The swap comes while the question is asked, after the folder was looked at.
    QTemporaryDir users;
    // This file has a dictionary file's name on purpose: clearing old dictionary files through the
    // link would delete it, and copying through the link would overwrite it.
    QFile own(users.filePath(QStringLiteral("brev.ogl")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("the user's");
    own.close();
    QFile::copy(Target() + QStringLiteral("/notes.txt"), users.filePath(QStringLiteral("notes.txt")));
    std::ostringstream out, err;
    // Plays another process: while the question is open it removes the target folder and puts a
    // link to the user's folder there, then says yes. What was learned about the target before the
    // question no longer holds.
    const cli::Ask swap = [&](const QString&) {
        EXPECT_TRUE(QDir(Target()).removeRecursively());
        EXPECT_TRUE(QFile::link(users.path(), Target()));
        return true;
    };
    // Called directly and not through Install, whose Ask can only return a fixed answer.
    EXPECT_EQ(cli::InstallDictionary({ built_.Root(), dataFolder_, SampleBrev(), false }, swap, { out, err, false }), 0)
        << err.str();
    EXPECT_FALSE(QFileInfo(Target()).isSymLink());
    EXPECT_EQ(Installed(QStringLiteral(".uvs")), built_.ReadFile(QStringLiteral("brev/brev.uvs")));
    // The list must match exactly, so it catches a file written through the link as well as one
    // deleted through it.
    EXPECT_EQ(QDir(users.path()).entryList(QDir::Files),
        (QStringList { QStringLiteral("brev.ogl"), QStringLiteral("notes.txt") }));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("the user's"));
    EXPECT_EQ(DataFolderEntries(), QStringList { QStringLiteral("brev") });
}

// The launcher resolves its folder as the kernel does, each link where it stands, so a ".." after
// a link leaves the link's target; brevdict must install where the launcher looks.
TEST(UserDataFolder, AParentAfterALinkLeavesTheLinksTarget)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    QTemporaryDir root;
    // The temporary folder may itself lie behind a link. The expected paths are resolved ones, so
    // they must start from a resolved root.
    const QString real = QDir(root.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/b/c")));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/a")));
    ASSERT_TRUE(QFile::link(real + QStringLiteral("/b/c"), real + QStringLiteral("/a/link")));
    // In the first case /a/link leads to /b/c, the ".." goes up to /b, and data and brev follow,
    // giving /b/data/brev; tidying the text first would give /a/data/brev. In the other two, a
    // name that does not exist is cancelled by the ".." after it, and a link after that is still
    // followed.
    struct Case {
        QString value;
        QString expected;
    } const cases[] = {
        { real + QStringLiteral("/a/link/../data"), real + QStringLiteral("/b/data/brev") },
        { real + QStringLiteral("/a/link/./x/../y"), real + QStringLiteral("/b/c/y/brev") },
        { real + QStringLiteral("/a/missing/../link"), real + QStringLiteral("/b/c/brev") },
    };
    for (const Case& c : cases) {
        qputenv("XDG_DATA_HOME", c.value.toUtf8());
        EXPECT_EQ(cli::UserDataFolder(), c.expected) << c.value.toStdString();
    }
    qputenv("XDG_DATA_HOME", saved);
}

TEST(UserDataFolder, FollowsXdgDataHomeWhenAbsolute)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The home folder may be reached through a link, so the expected path is resolved as well.
    const QString home = PhysicalPath(QDir::homePath() + QStringLiteral("/.local/share/brev"));
    // A trailing slash must not end up doubled. An empty, relative or unset value falls back to
    // .local/share in the home folder.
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
    // A variable that was unset comes back empty, which gives the same folder, as the table shows.
    qputenv("XDG_DATA_HOME", saved);
}

// The real binary, with standard input not a terminal: a dictionary of the user's own stays
// unless --yes is given.
TEST_F(InstallDict, TheExecutableNeedsYesWithoutATerminal)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program adds brev to this path itself, so it arrives at dataFolder_, and Target() and
    // Installed() look at what it wrote.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path());
    p.setProcessEnvironment(env);
    // QProcess gives the child a pipe as standard input, so no question can be answered there. A
    // run may take up to 30 seconds.
    const auto run = [&](const QStringList& args) {
        p.start(QStringLiteral(BREVDICT_PATH), args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    };
    // Nothing is installed yet, so no consent is needed.
    EXPECT_EQ(run({ QStringLiteral("install-dict"), built_.Root() }), 0);
    EXPECT_EQ(Installed(QStringLiteral(".uvs")), built_.ReadFile(QStringLiteral("brev/brev.uvs")));

    // Turns the source into a different dictionary that has no letter index, so the next installs
    // show both whose files are in place and what happens to the old brev.dvc.
    built_.WriteFile(QStringLiteral("brev/brev.uvs"), sample_.ReadFile(QStringLiteral("brev/brev.uvs")));
    built_.WriteFile(QStringLiteral("brev/brev.ogl"), sample_.ReadFile(QStringLiteral("brev/brev.ogl")));
    QFile::remove(built_.Path(QStringLiteral("brev/brev.dvc")));
    // What stands there now was installed by this same program, and it still counts as the user's.
    EXPECT_EQ(run({ QStringLiteral("install-dict"), built_.Root() }), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("--yes")));
    EXPECT_TRUE(QFileInfo::exists(Target() + QStringLiteral("/brev.dvc")));

    // The source "." is taken relative to the folder given with -C.
    EXPECT_EQ(run({ QStringLiteral("-C"), built_.Root(), QStringLiteral("install-dict"), QStringLiteral("--yes"),
                  QStringLiteral(".") }),
        0);
    EXPECT_EQ(Installed(QStringLiteral(".uvs")), sample_.ReadFile(QStringLiteral("brev/brev.uvs")));
    // An index left over from the dictionary before would not belong to the new word list and
    // articles, so it has to go with them.
    EXPECT_FALSE(QFileInfo::exists(Target() + QStringLiteral("/brev.dvc")));

    // No source, two sources and an unknown option are errors of usage, with an exit code apart
    // from the 1 and 2 above.
    for (const QStringList& bad : { QStringList { QStringLiteral("install-dict") },
             QStringList { QStringLiteral("install-dict"), QStringLiteral("a"), QStringLiteral("b") },
             QStringList { QStringLiteral("install-dict"), QStringLiteral("--force"), built_.Root() } })
        EXPECT_EQ(run(bad), 64) << bad.join(u' ').toStdString();
}

} // namespace
} // namespace brev
