#include "ui/History.h"
#include "dictionary/Exceptions.h"
#include "dictionary/TextCodec.h"
#include "ui/SearchBox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace brev::ui {
namespace {

QByteArray Cp1251(const QString& text)
{
    return EncodeWindows1251(text);
}

// A history file in a folder of its own.
class HistoryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("CFiles")));
        folder = root.path() + QStringLiteral("/CFiles");
        path = folder + QStringLiteral("/history.trv");
    }

    void Write(const QByteArray& bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray Read() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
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
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path))) << e.what();
    }
}

TEST_F(HistoryFileTest, WritesWindows1251WithCrLfAfterEveryEntry)
{
    SaveHistoryFile(path, { QStringLiteral("Дом"), QStringLiteral("кот "), QString(), QStringLiteral("ёлка") });
    EXPECT_EQ(Read(), Cp1251(QStringLiteral("Дом\r\nкот \r\n\r\nёлка\r\n")));
    EXPECT_EQ(LoadHistoryFile(path),
        (QStringList { QStringLiteral("Дом"), QStringLiteral("кот "), QString(), QStringLiteral("ёлка") }));
}

TEST_F(HistoryFileTest, EmptyHistoryIsAnEmptyFile)
{
    Write("old\r\n");
    SaveHistoryFile(path, {});
    EXPECT_EQ(Read(), QByteArray());
    EXPECT_EQ(LoadHistoryFile(path), QStringList());
}

TEST_F(HistoryFileTest, Utf8FileIsWrittenBackAsWindows1251)
{
    Write(QByteArray("\xEF\xBB\xBF") + QStringLiteral("дом\r\nкот\r\n").toUtf8());
    SaveHistoryFile(path, LoadHistoryFile(path));
    EXPECT_EQ(Read(), Cp1251(QStringLiteral("дом\r\nкот\r\n")));
}

// An entry that Windows-1251 cannot hold would come back as '?': the whole file is UTF-8 then.
TEST_F(HistoryFileTest, EntryOutsideWindows1251IsKeptByWritingUtf8)
{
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
    SaveHistoryFile(path, damaged);
    EXPECT_EQ(Read(),
        QByteArray("\xEF\xBB\xBF"
                   "a?\xD0\xB6\r\n\xF0\x9F\x98\x80\r\n"));
}

// In Windows-1251 these first letters are the bytes of a byte-order mark; two start/close
// cycles must give the same history back.
TEST_F(HistoryFileTest, AFirstEntryThatLooksLikeAMarkIsKeptByWritingUtf8)
{
    for (const QString& first : { QStringLiteral("яюшка"), QStringLiteral("юя"), QStringLiteral("п»ївет") }) {
        const QStringList entries { first, QStringLiteral("дом") };
        SaveHistoryFile(path, entries);
        EXPECT_TRUE(Read().startsWith("\xEF\xBB\xBF" + first.toUtf8())) << first.toStdString();
        SaveHistoryFile(path, LoadHistoryFile(path));
        EXPECT_EQ(LoadHistoryFile(path), entries) << first.toStdString();
    }
    // Only the first entry's start matters.
    SaveHistoryFile(path, { QStringLiteral("дом"), QStringLiteral("яю") });
    EXPECT_EQ(Read(), Cp1251(QStringLiteral("дом\r\nяю\r\n")));
}

TEST_F(HistoryFileTest, ReplacesTheFileAndLeavesNoTemporaryFile)
{
    Write("old\r\nolder\r\n");
    SaveHistoryFile(path, { QStringLiteral("new") });
    EXPECT_EQ(Read(), QByteArray("new\r\n"));
    EXPECT_EQ(FolderEntries(), QStringList { QStringLiteral("history.trv") });
}

TEST_F(HistoryFileTest, MissingFolderRaisesCannotCreate)
{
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
    NotRoot()
    {
        if (::geteuid() == 0)
            switched_ = ::seteuid(65534) == 0;
    }
    ~NotRoot()
    {
        if (switched_) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    bool Ok() const { return ::geteuid() != 0; }

private:
    bool switched_ = false;
};

TEST_F(HistoryFileTest, UnwritableFolderRaisesAndKeepsTheStoredHistory)
{
    const QByteArray old = Cp1251(QStringLiteral("дом\r\nкот\r\n"));
    Write(old);
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    {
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
    QMap<QString, QByteArray> tree;
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QFile file(path);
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
    const QString canary = root.path() + QStringLiteral("/canary");
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    const auto link = [](const QString& target, const QString& at) { ASSERT_TRUE(QFile::link(target, at)); };
    const struct {
        const char* name;
        std::function<void()> plant;
        QString refused; // the name in the message
        QString why;
    } cases[] = {
        { "history.trv a link to a file", [&] { link(canary, path); }, path, QStringLiteral("символическая ссылка") },
        { "history.trv a dangling link", [&] { link(root.path() + QStringLiteral("/made"), path); }, path,
            QStringLiteral("символическая ссылка") },
        { "CFiles a link to a folder",
            [&] {
                QDir(folder).removeRecursively();
                link(elsewhere, folder);
            },
            folder, QStringLiteral("символическая ссылка") },
        { "CFiles a dangling link",
            [&] {
                QDir(folder).removeRecursively();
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
        QDir(folder).removeRecursively();
        QDir(elsewhere).removeRecursively();
        QFile::remove(canary);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        {
            QFile f(canary);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("echo canary\n");
        }
        QFile::copy(canary, elsewhere + QStringLiteral("/history.trv"));
        c.plant();
        const auto before = Tree(root.path());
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
    const QString pair = QStringLiteral("😀");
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
        Write(QByteArray("\xEF\xBB\xBF") + (c.line + QStringLiteral("\r\nдом\r\n")).toUtf8());
        EXPECT_EQ(LoadHistoryFile(path), (QStringList { c.kept, QStringLiteral("дом") })) << c.name;
    }
}

// The history in a search box, with the box's OnChange counted (additions must never run it).
class AddToHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        box.OnChange = [this] { ++changes; };
    }
    void TearDown() override
    {
        QLocale::setDefault(savedLocale);
        EXPECT_EQ(changes, 0);
    }

    static QStringList Words(int from, int to)
    {
        QStringList words;
        for (int i = from; i <= to; ++i)
            words.append(QStringLiteral("слово%1").arg(i));
        return words;
    }

    QLocale savedLocale;
    SearchBox box;
    int changes = 0;
};

TEST_F(AddToHistoryTest, NewHeadwordsGoOnTopAndLeaveTheText)
{
    box.SetText(QStringLiteral("пишу"));
    box.SetSelStart(2);
    AddToHistory(box, QStringLiteral("первое"));
    AddToHistory(box, QStringLiteral("второе"));
    EXPECT_EQ(box.Items(), (QStringList { QStringLiteral("второе"), QStringLiteral("первое") }));
    EXPECT_EQ(box.Text(), QStringLiteral("пишу"));
    EXPECT_EQ(box.SelStart(), 2);
}

TEST_F(AddToHistoryTest, TwentyFiveAdditionsKeepTheLastTwentyFour)
{
    const QStringList words = Words(1, 25);
    for (const QString& w : words)
        AddToHistory(box, w);
    QStringList expected = Words(2, 25);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(box.Items(), expected);
}

TEST_F(AddToHistoryTest, RepeatInAnyCaseMovesToTheTopAndSelectsIt)
{
    for (const QString& w : Words(1, 24))
        AddToHistory(box, w);
    box.SetText(QStringLiteral("пишу"));
    AddToHistory(box, QStringLiteral("СЛОВО5"));
    ASSERT_EQ(box.ItemCount(), 24);
    EXPECT_EQ(box.Item(0), QStringLiteral("СЛОВО5"));
    EXPECT_FALSE(box.Items().mid(1).contains(QStringLiteral("слово5")));
    EXPECT_EQ(box.Item(23), QStringLiteral("слово1")); // nothing else went
    EXPECT_EQ(box.ItemIndex(), 0);
    EXPECT_EQ(box.Text(), QStringLiteral("СЛОВО5"));
    EXPECT_EQ(box.SelStart(), 6);
    EXPECT_EQ(box.SelLength(), 0);
}

TEST_F(AddToHistoryTest, OnlyTheFirstEqualEntryGoes)
{
    box.SetItems({ QStringLiteral("а"), QStringLiteral("Дом"), QStringLiteral("б"), QStringLiteral("дом") });
    AddToHistory(box, QStringLiteral("ДОМ"));
    EXPECT_EQ(box.Items(),
        (QStringList { QStringLiteral("ДОМ"), QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("дом") }));
}

TEST_F(AddToHistoryTest, EqualityIgnoresCaseButNotMarks)
{
    box.SetItems({ QStringLiteral("ёлка") });
    AddToHistory(box, QStringLiteral("елка"));
    EXPECT_EQ(box.ItemCount(), 2);
    AddToHistory(box, QStringLiteral("ЁЛКА"));
    EXPECT_EQ(box.Items(), (QStringList { QStringLiteral("ЁЛКА"), QStringLiteral("елка") }));
}

TEST_F(AddToHistoryTest, LoadedLongHistoryKeepsItsLength)
{
    box.SetItems(Words(0, 29));
    AddToHistory(box, QStringLiteral("новое"));
    ASSERT_EQ(box.ItemCount(), 30);
    EXPECT_EQ(box.Item(0), QStringLiteral("новое"));
    EXPECT_FALSE(box.Items().contains(QStringLiteral("слово23"))); // pushed to index 24
    EXPECT_EQ(box.Items().mid(24), Words(24, 29)); // the tail stays
    AddToHistory(box, QStringLiteral("слово28"));
    EXPECT_EQ(box.ItemCount(), 30);
    EXPECT_EQ(box.Item(0), QStringLiteral("слово28"));
}

TEST_F(AddToHistoryTest, ThirtyLineFileStaysAtThirtyThroughAdditionsAndSave)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/history.trv");
    SaveHistoryFile(path, Words(0, 29));
    box.SetItems(LoadHistoryFile(path));
    for (const QString& w : Words(100, 110))
        AddToHistory(box, w);
    SaveHistoryFile(path, box.Items());
    EXPECT_EQ(LoadHistoryFile(path).size(), 30);
}

} // namespace
} // namespace brev::ui
