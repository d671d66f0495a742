#include "fulltext/Words.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brev {
namespace {

struct Split {
    std::string stem;
    std::string word; // the bytes the word takes in the input
};

std::vector<Split> SplitText(const std::string& text)
{
    WordStemmer stemmer;
    std::vector<Split> out;
    stemmer.Split(text, [&](std::string_view stem, int begin, int end) {
        out.push_back({ std::string(stem), text.substr(size_t(begin), size_t(end - begin)) });
        return true;
    });
    return out;
}

TEST(WordStemmer, StemsFoldedWordsAtTheirPlaces)
{
    struct Case {
        const char* text;
        std::vector<Split> words;
    };
    const Case cases[] = {
        // Forms of one word meet at one stem, the irregular -ьми too.
        { "лошадь лошадьми Лошадей", { { "лошад", "лошадь" }, { "лошад", "лошадьми" }, { "лошад", "Лошадей" } } },
        { "ЁЖ ежа", { { "еж", "ЁЖ" }, { "еж", "ежа" } } },
        // Stress marks, a stress apostrophe and a soft hyphen stay inside the word and go.
        { "за\u0301мок", { { "замок", "за\u0301мок" } } },
        { "за'мок", { { "замок", "за'мок" } } },
        { "за\u00ADмок", { { "замок", "за\u00ADмок" } } },
        { "замо\u0301к.", { { "замок", "замо\u0301к" } } },
        // A decomposed й is й; an apostrophe after a consonant, or at the end, separates.
        { "и\u0306од", { { "йод", "и\u0306од" } } },
        { "don't", { { "don", "don" }, { "t", "t" } } },
        { "дом'", { { "дом", "дом" } } },
        // Latin words get the English stemmer; accented letters fold to their base letter.
        { "Running horses", { { "run", "Running" }, { "hors", "horses" } } },
        { "ÉCOLE", { { "ecol", "ÉCOLE" } } },
        // Punctuation, hyphens and digits.
        { "«дом», (кто-нибудь) 2024 г.",
            { { "дом", "дом" }, { "кто", "кто" }, { "нибуд", "нибудь" }, { "2024", "2024" }, { "г", "г" } } },
        // Invalid UTF-8 separates; a mark with no letter before it is no word.
        { "дом\xff\xfe"
          "кот",
            { { "дом", "дом" }, { "кот", "кот" } } },
        { "\u0301 \xe2\x80", {} },
        { "", {} },
    };
    for (const Case& c : cases) {
        const std::vector<Split> got = SplitText(c.text);
        ASSERT_EQ(got.size(), c.words.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].stem, c.words[i].stem) << c.text;
            EXPECT_EQ(got[i].word, c.words[i].word) << c.text;
        }
    }
}

// The stems kept for words met before are those stemming gives: with a cache of two slots every
// word meets others in its slot (forms of one word, words differing in one letter or in their
// stemmer, stems that are no prefix of their word, words too long to keep).
TEST(WordStemmer, KeptStemsAreTheWordsOwn)
{
    const std::vector<std::string> words = { "лошадь", "лошади", "лошадьми", "лошадей", "детьми", "дети", "дом", "дома",
        "домой", "ёж", "еж", "ежи", "за\u0301мок", "замок", "замки", "happy", "happiness", "ponies", "pony", "running",
        "run", "runner", "agreed", "ÉCOLE", "ecole", "straße", "домx", "xдом", "2024", "г", "a", "b",
        std::string(59, 'a'), std::string(60, 'a'), std::string(61, 'a'), std::string(130, 'a'), "сверхъестественными",
        "достопримечательностями", "высокопревосходительствами", "и\u0306од", "йод" };
    std::string text;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < words.size(); ++i)
            text += words[(i * (round + 1) * 7) % words.size()] + (round == 1 ? ", " : " ");
    WordStemmer plain(0);
    WordStemmer crowded(2);
    WordStemmer roomy;
    const QString utf16 = QString::fromStdString(text);
    const std::vector<std::string> expected = plain.Stems(utf16);
    ASSERT_EQ(expected.size(), 3 * words.size());
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(crowded.Stems(utf16), expected);
        EXPECT_EQ(roomy.Stems(utf16), expected);
    }
}

TEST(WordStemmer, CutsAnEndlessWordAndStopsWhenAsked)
{
    WordStemmer stemmer;
    const std::string endless(100000, 'a');
    std::vector<std::string> stems;
    stemmer.Split(endless + " b c", [&](std::string_view stem, int, int) {
        stems.emplace_back(stem);
        return stems.size() < 2;
    });
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_LE(stems[0].size(), size_t(kMaxWordBytes));
    EXPECT_EQ(stems[1], "b");
}

} // namespace
} // namespace brev
