/*
 * Checks the sample dictionary kept in the source tree from two sides. One test rebuilds it from
 * its DSL source and compares the results byte for byte. The other opens the committed files as a
 * reader would and looks at headwords, consistency and article markup.
 */
#include "CompilerTestSupport.h"

#include "compiler/DslImporter.h"
#include "support/TempDictionary.h"

#include <QDir>

#include <gtest/gtest.h>

namespace brev {
namespace {

const QString kSample = QStringLiteral(BREV_SAMPLE_DIR);

// The committed files are what the builder makes from the committed source. When this fails after
// a change to the source or the builder, rebuild them with
//   brevdict build --from dsl data/sample/sample.dsl -o data/sample
TEST(Sample, CommittedFilesMatchTheSource)
{
    test::BuiltDictionary built;
    DictionaryBuilder builder;
    ImportDsl(kSample + QStringLiteral("/sample.dsl"), builder);
    built.Build(builder);
    for (const char* name : { "brev/brev.ogl", "brev/brev.uvs", "brev/brev.dvc" }) {
        const QString relative = QString::fromLatin1(name);
        const QByteArray committed = test::ReadBytes(kSample + u'/' + relative);
        // Without this check, two empty reads would compare as equal and the test would pass.
        ASSERT_FALSE(committed.isEmpty()) << name;
        EXPECT_TRUE(committed == test::ReadBytes(built.Path(relative))) << name << " differs from a fresh build";
    }
}

TEST(Sample, IsCompleteAndShowsWhatArticlesCanDo)
{
    const std::unique_ptr<Dictionary> d = test::OpenDictionary(kSample);
    test::BuiltDictionary view;
    // CheckProblems works on the members of a BuiltDictionary, so they are filled by hand from the
    // committed files instead of by Build.
    view.dictionary = test::OpenDictionary(kSample);
    view.articleFile = test::ReadBytes(kSample + QStringLiteral("/brev/brev.uvs"));
    EXPECT_EQ(view.CheckProblems(), QString());
    EXPECT_GE(d->Count(), 150);

    const auto article = [&](QStringView word) {
        const std::optional<qint32> i = d->FindHeadword(word);
        // An unknown headword gives an empty string, so the checks below fail on it instead of
        // dereferencing an empty optional.
        return i ? d->ReadArticle(*i) : QString();
    };
    EXPECT_TRUE(article(u"слово").startsWith(QStringLiteral("слово")));
    for (const char16_t* word : { u"-то", u"-либо", u"кое-", u"école", u"ёж", u"'" })
        EXPECT_FALSE(article(word).isEmpty()) << QString::fromUtf16(word).toStdString();
    bool collapsible = false;
    for (qint32 i = 0; i < d->Count(); ++i) {
        const QString text = d->ReadArticle(i);
        // All three marks have to occur in the same article; finding them spread over several does
        // not count.
        collapsible = collapsible
            || (text.contains(QStringLiteral("pod_cat('")) && text.contains(QStringLiteral("class=\"line\""))
                && text.contains(QStringLiteral("class=\"zag\"")));
    }
    EXPECT_TRUE(collapsible);
}

} // namespace
} // namespace brev
