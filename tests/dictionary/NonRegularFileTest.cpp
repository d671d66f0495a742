#include "dictionary/Dictionary.h"
#include "dictionary/Exceptions.h"
#include "support/TempDictionary.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace brev {
namespace {

// Puts something that is not a regular file where a dictionary file should be: a FIFO with no
// writer (a read would wait forever) or a link to /dev/zero (a read would never end).
enum class Kind { Fifo, ZeroDevice };

void Replace(const test::TempDictionary& dict, const QString& name, Kind kind)
{
    const QString path = dict.Path(QStringLiteral("brev/") + name);
    QFile::remove(path);
    if (kind == Kind::Fifo)
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
}

QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

TEST(NonRegularFile, EachDictionaryFileFailsAsOneThatCannotBeOpened)
{
    for (const Kind kind : { Kind::Fifo, Kind::ZeroDevice }) {
        SCOPED_TRACE(kind == Kind::Fifo ? "FIFO" : "/dev/zero");
        test::TempDictionary dict({ { QStringLiteral("А"), QStringLiteral("а") } });

        Replace(dict, QStringLiteral("brev.ogl"), kind);
        Dictionary words;
        words.Root = dict.Root();
        EXPECT_EQ(ErrorOf([&] { words.LoadWordList(); }),
            QStringLiteral("Cannot open file \"%1\". Not a regular file")
                .arg(dict.Path(QStringLiteral("brev/brev.ogl"))));

        Replace(dict, QStringLiteral("brev.uvs"), kind);
        Dictionary articles;
        articles.Root = dict.Root();
        EXPECT_EQ(ErrorOf([&] { articles.OpenArticleFile(); }), QStringLiteral("Ошибка открытия файла"));
        EXPECT_FALSE(articles.ArticleFileOpen());

        // The existence test sees a file, so the mode is indexed; the open then finds no file.
        Replace(dict, QStringLiteral("brev.dvc"), kind);
        Dictionary index;
        index.Root = dict.Root();
        try {
            index.ReadLetterIndex();
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, IoCode::FileNotFound);
            EXPECT_EQ(e.Message(), QStringLiteral("The specified file was not found"));
        }
        EXPECT_TRUE(index.IndexedMode);
    }
}

} // namespace
} // namespace brev
