#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sb_stemmer;

namespace brev {

// The words of a text as the full-text index sees them: letters and digits, with stress marks,
// soft hyphens and a stress apostrophe after a Cyrillic vowel («за'мок») inside a word; each word
// folded as the search box folds (case, Ё as Е, stress marks gone, an accented Latin letter as its
// base letter) and then cut to its Snowball stem: the Russian one for a word with a Cyrillic
// letter, the English one for a Latin word; digits stay as they are.
//
// Stemmers keep state: one WordStemmer per thread.
class WordStemmer {
public:
    WordStemmer();
    ~WordStemmer();
    WordStemmer(const WordStemmer&) = delete;
    WordStemmer& operator=(const WordStemmer&) = delete;

    // Calls `word` with each word's stem (UTF-8) and the byte range of the word in `utf8`.
    // Invalid UTF-8 separates words. Stops early when `word` returns false.
    // With `wanted`, a folded word it refuses is not stemmed, and `word` gets it with an empty stem.
    void Split(std::string_view utf8, const std::function<bool(std::string_view stem, int begin, int end)>& word,
        const std::function<bool(std::string_view folded)>& wanted = {});

    // The stems of a text, in order.
    std::vector<std::string> Stems(QStringView text);

private:
    std::string_view Stem(const std::string& folded, bool cyrillic, bool latin);

    sb_stemmer* russian_ = nullptr;
    sb_stemmer* english_ = nullptr;
};

// A word longer than this many bytes (folded) is cut there: nothing useful is that long.
inline constexpr int kMaxWordBytes = 120;

} // namespace brev
