/*
 * Tests the history of looked-up words from two sides: how the file functions treat bytes,
 * encodings and whatever stands in the file's place, and how History orders, trims and saves
 * entries in memory. The file tests set up raw bytes and compare raw bytes as well as loaded
 * entries, so a mistake made alike in reading and writing does not cancel itself out. The History
 * tests change the process-wide default locale and put it back afterwards. One order of calls runs
 * through the last tests: History writes on Save only after Start has loaded the file, and a
 * refused save ends that.
 */
#include "ui/History.h"
#include "dictionary/Exceptions.h"
#include "dictionary/TextCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace brev::ui {
namespace {

// Expected bytes come from the program's own encoder, so these tests check line ends and the
// choice of encoding, not the code table.
QByteArray Cp1251(const QString& text)
{
    return EncodeWindows1251(text);
}

// A history file in a folder of its own.
class HistoryFileTest : public ::testing::Test {
protected:
    // Makes the folder but not the file: a test that does not call Write first finds history.trv
    // missing, which MissingFileRaisesCannotOpen relies on.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("CFiles")));
        folder = root.path() + QStringLiteral("/CFiles");
        path = folder + QStringLiteral("/history.trv");
    }

    // Replaces the whole content, since WriteOnly truncates. A failed ASSERT leaves only this
    // helper, and the calling test runs on.
    void Write(const QByteArray& bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The "<missing>" text keeps an absent file apart from an empty one, which
    // EmptyHistoryIsAnEmptyFile must tell apart.
    QByteArray Read() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Hidden names are listed too, so a leftover temporary file whose name starts with a dot would
    // also show.
    QStringList FolderEntries() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root;
    QString folder;
    QString path;
};

TEST_F(HistoryFileTest, ReadsByTheMarkAndLineRules)
{
    // A line end closes an entry, so the last CR LF adds no empty one: "a \r\n\r\n\r\n  b\r\n"
    // gives four entries, not five. Byte strings that hold a zero need an explicit length, or
    // QByteArray would stop at it. The UTF-16LE case takes four char16_t units, 8 bytes, straight
    // from memory and so counts on a little-endian machine.
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList entries;
    } cases[] = {
        { "Windows-1251 with CR LF", Cp1251(QStringLiteral("дом\r\nКот\r\n")),
            { QStringLiteral("дом"), QStringLiteral("Кот") } },
        { "lone CR and LF, no last line end", QByteArray("a\rb\nc"), { "a", "b", "c" } },
        { "empty lines kept, blanks untrimmed", QByteArray("a \r\n\r\n\r\n  b\r\n"), { "a ", "", "", "  b" } },
        { "UTF-8 mark", QByteArray("\xEF\xBB\xBF") + QStringLiteral("日本\r\nœ\r\n").toUtf8(),
            { QStringLiteral("日本"), QStringLiteral("œ") } },
        { "UTF-16LE mark", QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(u"ж\r\nx"), 8),
            { QStringLiteral("ж"), "x" } },
        { "UTF-16BE mark", QByteArray("\xFE\xFF\x04\x36\x00\x0A", 6), { QStringLiteral("ж") } },
        { "U+0000 ends the text", QByteArray("a\r\nb\0c\r\nd", 9), { "a", "b" } },
        { "empty file", QByteArray(), {} },
        { "mark only", QByteArray("\xEF\xBB\xBF"), {} },
    };
    for (const auto& c : cases) {
        Write(c.bytes);
        EXPECT_EQ(LoadHistoryFile(path), c.entries) << c.name;
    }
}

TEST_F(HistoryFileTest, MissingFileRaisesCannotOpen)
{
    try {
        LoadHistoryFile(path);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        // Only the start of the message is compared; the text after the path is left open.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path))) << e.what();
    }
}

TEST_F(HistoryFileTest, WritesWindows1251WithCrLfAfterEveryEntry)
{
    // The null QString() must take up a line of its own, and it compares equal to the empty entry
    // read back. The blank after "кот" must survive as well.
    SaveHistoryFile(path, { QStringLiteral("Дом"), QStringLiteral("кот "), QString(), QStringLiteral("ёлка") });
    EXPECT_EQ(Read(), Cp1251(QStringLiteral("Дом\r\nкот \r\n\r\nёлка\r\n")));
    EXPECT_EQ(LoadHistoryFile(path),
        (QStringList { QStringLiteral("Дом"), QStringLiteral("кот "), QString(), QStringLiteral("ёлка") }));
}

TEST_F(HistoryFileTest, EmptyHistoryIsAnEmptyFile)
{
    // Old content goes in first, so the test also shows that saving no entries empties the file
    // rather than skipping the write.
    Write("old\r\n");
    SaveHistoryFile(path, {});
    EXPECT_EQ(Read(), QByteArray());
    EXPECT_EQ(LoadHistoryFile(path), QStringList());
}

TEST_F(HistoryFileTest, Utf8FileIsWrittenBackAsWindows1251)
{
    Write(QByteArray("\xEF\xBB\xBF") + QStringLiteral("дом\r\nкот\r\n").toUtf8());
    // The encoding found at load is not carried over: the entries alone decide, and these two fit
    // Windows-1251.
    SaveHistoryFile(path, LoadHistoryFile(path));
    EXPECT_EQ(Read(), Cp1251(QStringLiteral("дом\r\nкот\r\n")));
}

// An entry that Windows-1251 cannot hold would come back as '?': the whole file is UTF-8 then.
TEST_F(HistoryFileTest, EntryOutsideWindows1251IsKeptByWritingUtf8)
{
    // One unfit entry is enough, wherever it stands: "дом" alone would fit, but "日本" after it
    // turns the whole file to UTF-8. The emoji adds a character of two UTF-16 units, and the blank
    // after it must stay.
    for (const QStringList& entries : { QStringList { QStringLiteral("дом"), QStringLiteral("日本") },
             QStringList { QStringLiteral("œuvre") }, QStringList { QStringLiteral("a"), QStringLiteral("😀 ") } }) {
        SaveHistoryFile(path, entries);
        QByteArray expected("\xEF\xBB\xBF");
        for (const QString& e : entries)
            expected += e.toUtf8() + "\r\n";
        EXPECT_EQ(Read(), expected);
        EXPECT_EQ(LoadHistoryFile(path), entries);
    }
    // A lone surrogate, which only a damaged file gives, is written as toUtf8 writes it: '?'.
    const QStringList damaged { QStringLiteral("a") + QChar(0xD800) + QStringLiteral("ж"), QStringLiteral("😀") };
    // The emoji in the second entry is outside Windows-1251 and so calls for UTF-8 by itself,
    // whatever is made of the surrogate.
    SaveHistoryFile(path, damaged);
    // The expected literal is split after the mark because a hex escape takes in every hex digit
    // that follows: "\xBFa" would be read as one escape.
    EXPECT_EQ(Read(),
        QByteArray("\xEF\xBB\xBF"
                   "a?\xD0\xB6\r\n\xF0\x9F\x98\x80\r\n"));
}

// In Windows-1251 these first letters are the bytes of a byte-order mark; two start/close
// cycles must give the same history back.
TEST_F(HistoryFileTest, AFirstEntryThatLooksLikeAMarkIsKeptByWritingUtf8)
{
    // In Windows-1251 я is FF and ю is FE, so "яюшка" would begin with FF FE and be read back as
    // UTF-16LE; "юя" gives FE FF, and "п»ї" gives EF BB BF.
    for (const QString& first : { QStringLiteral("яюшка"), QStringLiteral("юя"), QStringLiteral("п»ївет") }) {
        const QStringList entries { first, QStringLiteral("дом") };
        SaveHistoryFile(path, entries);
        EXPECT_TRUE(Read().startsWith("\xEF\xBB\xBF" + first.toUtf8())) << first.toStdString();
        // The second cycle would show a mark that had slipped into the first entry or been written
        // twice.
        SaveHistoryFile(path, LoadHistoryFile(path));
        EXPECT_EQ(LoadHistoryFile(path), entries) << first.toStdString();
    }
    // Only the first entry's start matters.
    SaveHistoryFile(path, { QStringLiteral("дом"), QStringLiteral("яю") });
    EXPECT_EQ(Read(), Cp1251(QStringLiteral("дом\r\nяю\r\n")));
}

TEST_F(HistoryFileTest, ReplacesTheFileAndLeavesNoTemporaryFile)
{
    // The old content, 12 bytes, is longer than the new 5, so a write that did not replace it
    // fully would leave a tail.
    Write("old\r\nolder\r\n");
    SaveHistoryFile(path, { QStringLiteral("new") });
    EXPECT_EQ(Read(), QByteArray("new\r\n"));
    EXPECT_EQ(FolderEntries(), QStringList { QStringLiteral("history.trv") });
}

TEST_F(HistoryFileTest, MissingFolderRaisesCannotCreate)
{
    // Saving does not make a missing folder; History::Start does, as SavesOnlyWhatStartUpLoaded
    // shows.
    const QString elsewhere = root.path() + QStringLiteral("/none/history.trv");
    try {
        SaveHistoryFile(elsewhere, { QStringLiteral("a") });
        FAIL() << "no exception";
    } catch (const EFCreateError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(elsewhere))) << e.what();
    }
}

// Runs as another user while it lives, so that folder permissions apply also under root.
class NotRoot {
public:
    // Only the effective user changes. The real one stays root, which is what lets the destructor
    // switch back. Under an ordinary user nothing is done and Ok() already holds.
    NotRoot()
    {
        if (::geteuid() == 0)
            switched_ = ::seteuid(65534) == 0;
    }
    // Switches back only what the constructor switched. A fatal ASSERT cannot stand in a
    // destructor, hence EXPECT_EQ.
    ~NotRoot()
    {
        if (switched_) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    // False only when the process is root and the switch failed; root would ignore the folder's
    // permissions and the test would prove nothing.
    bool Ok() const { return ::geteuid() != 0; }

private:
    bool switched_ = false;
};

TEST_F(HistoryFileTest, UnwritableFolderRaisesAndKeepsTheStoredHistory)
{
    const QByteArray old = Cp1251(QStringLiteral("дом\r\nкот\r\n"));
    Write(old);
    // QTemporaryDir gives access to its owner alone. Without this the other user could not even
    // reach the file, and the save would fail for the wrong reason.
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    // The file itself is open to everyone, so only the folder can cause the refusal; a save that
    // rewrote the file in place would succeed here and be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    // Without write permission on the folder no name in it can be added, replaced or removed.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    {
        // The block ends the other user's turn before the folder's permissions are restored and
        // the file is read.
        NotRoot user;
        ASSERT_TRUE(user.Ok());
        try {
            SaveHistoryFile(path, { QStringLiteral("новое") });
            ADD_FAILURE() << "no exception";
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path))) << e.what();
        }
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(Read(), old);
    EXPECT_EQ(FolderEntries(), QStringList { QStringLiteral("history.trv") });
}

// What lies under a folder, links and FIFOs described rather than followed or opened.
QMap<QString, QByteArray> Tree(const QString& root)
{
    // Sorted by path, so two snapshots compare equal whatever order the folder is listed in.
    QMap<QString, QByteArray> tree;
    // System brings in FIFOs and dangling links. Without FollowSymlinks the walk does not enter a
    // linked folder.
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QFile file(path);
        // The link check must come first, since isDir and isFile answer for a link's target. A
        // FIFO fails isFile and so is never opened, which would block with no writer at the other
        // end.
        if (info.isSymLink())
            tree.insert(path, "link to " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            tree.insert(path, "folder");
        else if (info.isFile() && file.open(QIODevice::ReadOnly))
            tree.insert(path, file.readAll());
        else
            tree.insert(path, "other");
    }
    return tree;
}

// A history file or folder that a downloaded dictionary's folder may bring in its place: it is
// never read or written through, nothing it points at is made, and the refusal says why.
TEST_F(HistoryFileTest, ALinkOrSomethingNotAFileInItsPlaceIsRefusedAndLeftAlone)
{
    // Both link targets lie under root, so Tree also sees any change made through a link.
    const QString canary = root.path() + QStringLiteral("/canary");
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    const auto link = [](const QString& target, const QString& at) { ASSERT_TRUE(QFile::link(target, at)); };
    const struct {
        const char* name;
        // Run after the loop has rebuilt the plain layout; it puts the odd thing in place.
        std::function<void()> plant;
        // Either the folder or the file, whichever is itself at fault, not always the path passed
        // in.
        QString refused; // the name in the message
        QString why;
    } cases[] = {
        { "history.trv a link to a file", [&] { link(canary, path); }, path, QStringLiteral("символическая ссылка") },
        { "history.trv a dangling link", [&] { link(root.path() + QStringLiteral("/made"), path); }, path,
            QStringLiteral("символическая ссылка") },
        { "CFiles a link to a folder",
            [&] {
                // The name must be free before a link can take it.
                QDir(folder).removeRecursively();
                link(elsewhere, folder);
            },
            folder, QStringLiteral("символическая ссылка") },
        { "CFiles a dangling link",
            [&] {
                QDir(folder).removeRecursively();
                // Nothing called "made" exists; a call that followed the link and created it would
                // change the tree.
                link(root.path() + QStringLiteral("/made"), folder);
            },
            folder, QStringLiteral("символическая ссылка") },
        { "CFiles a file",
            [&] {
                QDir(folder).removeRecursively();
                QFile::copy(canary, folder);
            },
            folder, QStringLiteral("не папка") },
        { "history.trv a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, path,
            QStringLiteral("не обычный файл") },
        { "history.trv a folder", [&] { QDir().mkpath(path + QStringLiteral("/inside")); }, path,
            QStringLiteral("не обычный файл") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder); // a link, never followed into
        // Clears a real folder, on which the remove above fails. After a link or a plain file was
        // removed, nothing is left to do here.
        QDir(folder).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QFile::remove(canary);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        {
            // The block closes the file, which flushes it, before it is copied below.
            QFile f(canary);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("echo canary\n");
        }
        // Gives the linked folder a readable history.trv, so a call that followed the CFiles link
        // would succeed instead of failing by chance.
        QFile::copy(canary, elsewhere + QStringLiteral("/history.trv"));
        c.plant();
        // Taken after planting and compared after all three calls, so a new file, a changed canary
        // or a replaced link would show.
        const auto before = Tree(root.path());
        // Passing both values to one arg call fills them in a single pass, so a "%2" inside a path
        // would not be replaced.
        const QString message = QStringLiteral("История не будет сохраняться: %1 — %2").arg(c.refused, c.why);
        const std::function<void()> calls[] = {
            [&] { StartHistoryFile(path); },
            [&] { LoadHistoryFile(path); },
            [&] { SaveHistoryFile(path, { QStringLiteral("echo owned") }); },
        };
        for (const auto& call : calls) {
            try {
                call();
                ADD_FAILURE() << "not refused";
            } catch (const EUnsafeHistory& e) {
                EXPECT_EQ(e.Message(), message);
            }
        }
        EXPECT_EQ(Tree(root.path()), before);
    }
}

// A planted line of megabytes would be laid out at every showing of the drop-down.
TEST_F(HistoryFileTest, AnEntryIsCutToTheLongestHeadwordAtLoad)
{
    // One character, but two UTF-16 units, the units in which QString counts length.
    const QString pair = QStringLiteral("😀");
    // In the last case a plain cut at the limit would keep the emoji's first half, so the entry
    // ends one unit short of it.
    const struct {
        const char* name;
        QString line;
        QString kept;
    } cases[] = {
        { "a line of megabytes", QString(3 << 20, u'я'), QString(MaxHistoryEntryLength, u'я') },
        { "exactly the longest", QString(MaxHistoryEntryLength, u'a'), QString(MaxHistoryEntryLength, u'a') },
        { "never half a surrogate pair", QString(MaxHistoryEntryLength - 1, u'a') + pair + u'b',
            QString(MaxHistoryEntryLength - 1, u'a') },
    };
    for (const auto& c : cases) {
        // The mark lets the emoji be stored, and "дом" after the long line shows that the cut-off
        // rest is dropped and does not become further entries.
        Write(QByteArray("\xEF\xBB\xBF") + (c.line + QStringLiteral("\r\nдом\r\n")).toUtf8());
        EXPECT_EQ(LoadHistoryFile(path), (QStringList { c.kept, QStringLiteral("дом") })) << c.name;
    }
}

// The history's rules, under the Russian locale that its case-blind comparison follows.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(savedLocale); }

    // Both ends count: Words(0, 29) gives thirty entries.
    static QStringList Words(int from, int to)
    {
        QStringList words;
        for (int i = from; i <= to; ++i)
            words.append(QStringLiteral("слово%1").arg(i));
        return words;
    }

    // A QLocale built without arguments takes the default of that moment. The fixture is
    // constructed before SetUp runs, so the earlier locale is held here.
    QLocale savedLocale;
};

TEST_F(HistoryTest, NewHeadwordsGoOnTop)
{
    History history;
    const HistoryAddition first = history.Add(QStringLiteral("первое"));
    // -1 means that no entry had to go.
    EXPECT_EQ(first.removed, -1);
    EXPECT_FALSE(first.repeated);
    const HistoryAddition second = history.Add(QStringLiteral("второе"));
    EXPECT_EQ(second.removed, -1);
    EXPECT_FALSE(second.repeated);
    EXPECT_EQ(history.Entries(), (QStringList { QStringLiteral("второе"), QStringLiteral("первое") }));
}

TEST_F(HistoryTest, TwentyFiveAdditionsKeepTheLastTwentyFour)
{
    History history;
    const QStringList words = Words(1, 25);
    HistoryAddition last;
    for (const QString& w : words)
        last = history.Add(w);
    // The index counts the new entry: the 24 older ones move from 0-23 to 1-24, and "слово1", now
    // at 24, drops out.
    EXPECT_EQ(last.removed, HistoryLimit);
    EXPECT_FALSE(last.repeated);
    QStringList expected = Words(2, 25);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(history.Entries(), expected);
}

TEST_F(HistoryTest, RepeatInAnyCaseMovesToTheTop)
{
    History history;
    for (const QString& w : Words(1, 24))
        history.Add(w);
    // The new spelling replaces the old one. The removed repeat makes the room, so the oldest
    // entry is not pushed out.
    const HistoryAddition added = history.Add(QStringLiteral("СЛОВО5"));
    EXPECT_TRUE(added.repeated);
    EXPECT_EQ(added.removed, 20); // слово5 stood at 19 before the new entry went on top
    const QStringList& entries = history.Entries();
    ASSERT_EQ(entries.size(), 24);
    EXPECT_EQ(entries.at(0), QStringLiteral("СЛОВО5"));
    EXPECT_FALSE(entries.mid(1).contains(QStringLiteral("слово5")));
    EXPECT_EQ(entries.at(23), QStringLiteral("слово1")); // nothing else went
}

TEST_F(HistoryTest, OnlyTheFirstEqualEntryGoes)
{
    // "Дом" at 1 moves to 2 when the new entry goes on top, and is removed there. "дом" at the end
    // is equal too but stays: a loaded list may hold repeats, and an addition does not clear them
    // out.
    History history({ QStringLiteral("а"), QStringLiteral("Дом"), QStringLiteral("б"), QStringLiteral("дом") });
    const HistoryAddition added = history.Add(QStringLiteral("ДОМ"));
    EXPECT_EQ(added.removed, 2);
    EXPECT_TRUE(added.repeated);
    EXPECT_EQ(history.Entries(),
        (QStringList { QStringLiteral("ДОМ"), QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("дом") }));
}

TEST_F(HistoryTest, EqualityIgnoresCaseButNotMarks)
{
    History history({ QStringLiteral("ёлка") });
    // "е" and "ё" count as different letters, so both words stay; only the capitals further down
    // make a repeat.
    EXPECT_FALSE(history.Add(QStringLiteral("елка")).repeated);
    EXPECT_EQ(history.Entries().size(), 2);
    EXPECT_TRUE(history.Add(QStringLiteral("ЁЛКА")).repeated);
    EXPECT_EQ(history.Entries(), (QStringList { QStringLiteral("ЁЛКА"), QStringLiteral("елка") }));
}

TEST_F(HistoryTest, LoadedLongHistoryKeepsItsLength)
{
    History history(Words(0, 29));
    // A list loaded longer than the limit is not cut down to it: one entry goes in on top, one
    // goes out at the limit, and the six beyond keep their places.
    EXPECT_EQ(history.Add(QStringLiteral("новое")).removed, HistoryLimit);
    const QStringList& entries = history.Entries();
    ASSERT_EQ(entries.size(), 30);
    EXPECT_EQ(entries.at(0), QStringLiteral("новое"));
    EXPECT_FALSE(entries.contains(QStringLiteral("слово23"))); // pushed to index 24
    EXPECT_EQ(entries.mid(24), Words(24, 29)); // the tail stays
    // It stood in the tail, beyond the limit; here too one entry comes in and one goes, so the
    // length holds.
    history.Add(QStringLiteral("слово28"));
    EXPECT_EQ(history.Entries().size(), 30);
    EXPECT_EQ(history.Entries().at(0), QStringLiteral("слово28"));
}

TEST_F(HistoryTest, ThirtyLineFileStaysAtThirtyThroughAdditionsAndSave)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/history.trv");
    SaveHistoryFile(path, Words(0, 29));
    History history;
    history.Start(path);
    EXPECT_EQ(history.Entries(), Words(0, 29));
    // Eleven additions of new words, each taking one entry out, leave the length at thirty.
    for (const QString& w : Words(100, 110))
        history.Add(w);
    history.Save();
    EXPECT_EQ(LoadHistoryFile(path).size(), 30);
}

// Start-up creates a missing file; only a history that start-up loaded is ever written back, and a
// file found unsafe at a save is refused once and then left alone.
TEST_F(HistoryTest, SavesOnlyWhatStartUpLoaded)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/CFiles/history.trv");
    // Never started, so Save returns without an error and without a file.
    History never;
    never.Add(QStringLiteral("дом"));
    never.Save();
    EXPECT_FALSE(never.Loaded());
    EXPECT_FALSE(QFileInfo::exists(path));

    History history;
    // Neither the CFiles folder nor the file exists yet; Start makes both and counts the empty
    // history as loaded.
    history.Start(path);
    EXPECT_TRUE(history.Loaded());
    EXPECT_EQ(QFileInfo(path).size(), 0);
    history.Add(QStringLiteral("дом"));
    history.Save();
    EXPECT_EQ(LoadHistoryFile(path), QStringList { QStringLiteral("дом") });

    const QString canary = dir.path() + QStringLiteral("/canary");
    {
        QFile file(canary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("echo canary\n");
    }
    // The link takes the file's place between start-up and save, so Save must check the place
    // again and not rely on what Start found.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(canary, path));
    history.Add(QStringLiteral("кот"));
    // The refusal also clears Loaded, which is what makes the next Save do nothing.
    EXPECT_THROW(history.Save(), EUnsafeHistory);
    EXPECT_FALSE(history.Loaded());
    history.Save(); // says nothing more, writes nothing
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    QFile file(canary);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("echo canary\n"));
}

// A history that start-up cannot read is never saved over.
TEST_F(HistoryTest, AFailedStartLeavesNothingToSave)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/CFiles/history.trv");
    // Makes history.trv itself a folder with something in it, which Start must refuse.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    History history;
    EXPECT_THROW(history.Start(path), EUnsafeHistory);
    EXPECT_FALSE(history.Loaded());
    history.Add(QStringLiteral("дом"));
    // Must neither throw nor write, although an entry was added after the failed start.
    history.Save();
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
}

} // namespace
} // namespace brev::ui
