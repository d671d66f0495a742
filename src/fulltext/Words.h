#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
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
// Stemmers keep state: one WordStemmer per thread. Each keeps the stems of the words it met last
// (`cacheSlots` of them at most, rounded down to a power of two; 0 keeps none): text repeats its common words,
// and stemming one costs far more than finding it again.
class WordStemmer {
public:
    explicit WordStemmer(int cacheSlots = kDefaultCacheSlots);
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

    // 64 bytes each: 2 MB.
    static constexpr int kDefaultCacheSlots = 1 << 15;

private:
    struct CachedStem;

    CachedStem* Slot(std::string_view folded, bool cyrillic, bool latin);
    std::string_view Stem(std::string_view folded, bool cyrillic, bool latin, CachedStem* cached);
    std::string_view Stemmed(sb_stemmer* stemmer, std::string_view folded, bool cyrillic);

    sb_stemmer* russian_ = nullptr;
    sb_stemmer* english_ = nullptr;
    std::unique_ptr<CachedStem[]> cache_; // made at the first stem
    std::uint32_t cacheSlots_ = 0;
    std::string stem_; // a cached stem put together again
};

// A word longer than this many bytes (folded) is cut there: nothing useful is that long.
inline constexpr int kMaxWordBytes = 120;

} // namespace brev
