#include "wordforms/Stemmer.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brev {
namespace {

// A Hunspell dictionary of two words, one a form of the other and also a word of its own, written
// in the given encoding.
class TinyDictionary {
public:
    explicit TinyDictionary(const char* encoding)
    {
        Write(QStringLiteral("ru_RU.aff"),
            QStringLiteral("SET %1\nSFX A Y 1\nSFX A о ами о\n").arg(QLatin1String(encoding)), encoding);
        Write(QStringLiteral("ru_RU.dic"), QStringLiteral("2\nслово/A\nсловами\n"), encoding);
    }
    QString Folder() const { return dir_.path(); }

private:
    void Write(const QString& name, const QString& text, const char* encoding)
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QStringEncoder encoder(encoding);
        ASSERT_TRUE(encoder.isValid());
        file.write(encoder.encode(text));
    }
    QTemporaryDir dir_;
};

class StemmerEncoding : public ::testing::TestWithParam<const char*> { };

TEST_P(StemmerEncoding, ConvertsWordsAndFormsThroughTheDictionarysEncoding)
{
    const TinyDictionary files(GetParam());
    Stemmer stemmer(files.Folder());
    ASSERT_TRUE(stemmer.Usable());
    // A known word comes first, then its stems, each once.
    EXPECT_EQ(
        stemmer.DictionaryForms(u"словами"), (QStringList { QStringLiteral("словами"), QStringLiteral("слово") }));
    EXPECT_EQ(stemmer.DictionaryForms(u"слово"), QStringList { QStringLiteral("слово") });
    EXPECT_EQ(stemmer.DictionaryForms(u"Слово"), (QStringList { QStringLiteral("Слово"), QStringLiteral("слово") }));
    EXPECT_EQ(stemmer.DictionaryForms(u"щавель"), QStringList());
    EXPECT_EQ(stemmer.DictionaryForms(u""), QStringList());
    // Letters KOI8-R has no place for make no word of it, and no crash.
    EXPECT_EQ(stemmer.DictionaryForms(u"сл\u0463во"), QStringList());
    EXPECT_EQ(stemmer.DictionaryForms(u"słowo"), QStringList());
    // Spelling suggestions go through the same encoding.
    EXPECT_TRUE(stemmer.SpellingSuggestions(u"слвоо").contains(QStringLiteral("слово")));
    EXPECT_EQ(stemmer.SpellingSuggestions(u"сл\u0463во"), QStringList());
    EXPECT_EQ(stemmer.SpellingSuggestions(u""), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Stemmer, StemmerEncoding, ::testing::Values("KOI8-R", "UTF-8"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        return std::string(info.param[0] == 'K' ? "Koi8r" : "Utf8");
    });

TEST(Stemmer, WithoutTheDictionaryFilesItKnowsNoWord)
{
    QTemporaryDir empty;
    Stemmer stemmer(empty.path());
    EXPECT_FALSE(stemmer.Usable());
    EXPECT_EQ(stemmer.DictionaryForms(u"словами"), QStringList());

    // An affix file alone is not a dictionary either.
    const TinyDictionary files("UTF-8");
    QFile::remove(files.Folder() + QStringLiteral("/ru_RU.dic"));
    EXPECT_FALSE(Stemmer(files.Folder()).Usable());
}

TEST(Stemmer, ReadsDebiansRussianDictionary)
{
    Stemmer stemmer(QStringLiteral("/usr/share/hunspell"));
    ASSERT_TRUE(stemmer.Usable()) << "hunspell-ru is installed by scripts/install-deps";
    EXPECT_TRUE(stemmer.DictionaryForms(u"словами").contains(QStringLiteral("слово")));
    EXPECT_TRUE(stemmer.DictionaryForms(u"БЕЖАЛА").contains(QStringLiteral("бежать")));
    EXPECT_EQ(stemmer.SpellingSuggestions(u"каровами").value(0), QStringLiteral("коровами"));
    // Only words a few edits away, none that merely shares letters with this one (проламывать).
    EXPECT_EQ(stemmer.SpellingSuggestions(u"ывапролдж"), QStringList());
}

} // namespace
} // namespace brev
