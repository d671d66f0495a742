#include "Words.h"

#include <QChar>

#include <libstemmer.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace brev {

namespace {

// Decodes one code point at s[i]; returns its length, or 0 for a byte that starts none.
int Decode(std::string_view s, size_t i, char32_t* out)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) {
        *out = b;
        return 1;
    }
    int length = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (i + size_t(length) > s.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t least[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *out = c;
    return length;
}

void Append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool IsCyrillic(char32_t c)
{
    return c >= 0x400 && c <= 0x4FF;
}

bool IsCyrillicVowel(char32_t c)
{
    static constexpr std::u32string_view vowels = U"аеёиоуыэюяАЕЁИОУЫЭЮЯ";
    return vowels.find(c) != std::u32string_view::npos;
}

// What a letter or digit becomes in a folded word.
char32_t Fold(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c == 0x401 || c == 0x451)
        return 0x435; // Ё, ё → е
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if (c >= 0x430 && c <= 0x44F)
        return c;
    c = QChar::toLower(c);
    // À, é, ѐ: the base letter, as the search box drops the mark.
    if (QChar::decompositionTag(c) == QChar::Canonical) {
        const QString parts = QChar::decomposition(c);
        if (!parts.isEmpty() && !parts[0].isSurrogate())
            c = Fold(parts[0].unicode());
    }
    return c;
}

enum class Kind : std::uint8_t { Letter, Mark, Joiner, Other };

Kind KindOf(char32_t c)
{
    if (c < 0x80) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return Kind::Letter;
        return Kind::Other;
    }
    if (c >= 0x410 && c <= 0x44F)
        return Kind::Letter;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Mark_SpacingCombining:
        return Kind::Mark;
    case QChar::Other_Format: // soft hyphen, zero-width joiners
        return Kind::Joiner;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return Kind::Letter;
    default:
        return Kind::Other;
    }
}

// What KindOf and Fold say of a code point, worked out once for the Latin and Cyrillic ones that
// nearly every text is made of: the folded letter is kept as UTF-8.
struct CodePoint {
    Kind kind = Kind::Other;
    std::uint8_t bytes = 0;
    char folded[4] = {};
};

constexpr char32_t kTabled = 0x500;

const CodePoint* CodePoints()
{
    static const std::vector<CodePoint> table = [] {
        std::vector<CodePoint> points(kTabled);
        for (char32_t c = 0; c < kTabled; ++c) {
            points[c].kind = KindOf(c);
            std::string utf8;
            Append(utf8, Fold(c));
            points[c].bytes = std::uint8_t(utf8.size());
            std::memcpy(points[c].folded, utf8.data(), utf8.size());
        }
        return points;
    }();
    return table.data();
}

constexpr std::string_view kSoftMi = "ьми";

// A word is looked for in one slot, found by this hash of its bytes and its stemmer.
std::uint64_t Hash(std::string_view s, std::uint64_t stemmer)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = (s.size() << 2 | stemmer) * kMultiplier;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, 8);
        h = std::rotl((h ^ w) * kMultiplier, 29);
    }
    if (i < s.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, s.size() - i);
        h = std::rotl((h ^ w) * kMultiplier, 29);
    }
    // A product's high bits depend on all of its factors' bits; the rotations bring them low.
    return h ^ (h >> 32);
}

} // namespace

// A folded word and its stem, held inline so that finding one costs one cache line and no
// allocation. The stem is most often the word less its ending: it is kept as the length of what
// it shares with the word's start and the bytes that differ after that.
struct alignas(64) WordStemmer::CachedStem {
    std::uint8_t wordBytes = 0; // 0: empty
    std::uint8_t stemmer = 0; // 1 Russian, 2 English
    std::uint8_t shared = 0;
    std::uint8_t tailBytes = 0;
    char bytes[60] = {}; // the word, then the stem's tail
};

WordStemmer::WordStemmer(int cacheSlots)
    : russian_(sb_stemmer_new("russian", "UTF_8"))
    , english_(sb_stemmer_new("english", "UTF_8"))
    , cacheSlots_(cacheSlots > 0 ? std::bit_floor(std::uint32_t(cacheSlots)) : 0)
{
    if (!russian_ || !english_) {
        sb_stemmer_delete(russian_);
        sb_stemmer_delete(english_);
        throw std::bad_alloc();
    }
}

WordStemmer::~WordStemmer()
{
    sb_stemmer_delete(russian_);
    sb_stemmer_delete(english_);
}

std::string_view WordStemmer::Stemmed(sb_stemmer* stemmer, std::string_view folded, bool cyrillic)
{
    // The instrumental plural in -ьми (лошадьми, детьми, людьми) is one Snowball does not know;
    // as -ями it stems as the word's other forms do.
    std::string_view word = folded;
    char respelled[kMaxWordBytes + 8];
    if (cyrillic && folded.size() > kSoftMi.size() + 4 && folded.size() <= sizeof respelled
        && folded.ends_with(kSoftMi)) {
        const size_t kept = folded.size() - kSoftMi.size();
        std::memcpy(respelled, folded.data(), kept);
        std::memcpy(respelled + kept, "ями", kSoftMi.size());
        word = { respelled, folded.size() };
    }
    const sb_symbol* stem = sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(word.data()), int(word.size()));
    if (!stem)
        throw std::bad_alloc();
    const int length = sb_stemmer_length(stemmer);
    // A stem never comes out empty for a word that went in.
    if (length <= 0)
        return folded; // not the respelled copy, which ends with this call
    return { reinterpret_cast<const char*>(stem), size_t(length) };
}

WordStemmer::CachedStem* WordStemmer::Slot(std::string_view folded, bool cyrillic, bool latin)
{
    if ((!cyrillic && !latin) || cacheSlots_ == 0 || folded.size() > sizeof(CachedStem::bytes))
        return nullptr;
    if (!cache_)
        cache_ = std::make_unique<CachedStem[]>(cacheSlots_);
    CachedStem* slot = &cache_[Hash(folded, cyrillic ? 1 : 2) & (cacheSlots_ - 1)];
    __builtin_prefetch(slot);
    return slot;
}

std::string_view WordStemmer::Stem(std::string_view folded, bool cyrillic, bool latin, CachedStem* cached)
{
    sb_stemmer* stemmer = cyrillic ? russian_ : latin ? english_ : nullptr;
    if (!stemmer)
        return folded;
    if (!cached)
        return Stemmed(stemmer, folded, cyrillic);
    const std::uint8_t which = cyrillic ? 1 : 2;
    CachedStem& slot = *cached;
    if (slot.wordBytes == folded.size() && slot.stemmer == which
        && std::memcmp(slot.bytes, folded.data(), folded.size()) == 0) {
        if (slot.tailBytes == 0)
            return { slot.bytes, slot.shared };
        stem_.assign(slot.bytes, slot.shared).append(slot.bytes + slot.wordBytes, slot.tailBytes);
        return stem_;
    }
    const std::string_view stem = Stemmed(stemmer, folded, cyrillic);
    const size_t shared
        = size_t(std::mismatch(stem.begin(), stem.begin() + std::min(stem.size(), folded.size()), folded.begin()).first
            - stem.begin());
    const size_t tail = stem.size() - shared;
    if (folded.size() + tail <= sizeof slot.bytes) {
        slot.wordBytes = std::uint8_t(folded.size());
        slot.stemmer = which;
        slot.shared = std::uint8_t(shared);
        slot.tailBytes = std::uint8_t(tail);
        std::memcpy(slot.bytes, folded.data(), folded.size());
        std::memcpy(slot.bytes + folded.size(), stem.data() + shared, tail);
    }
    return stem;
}

void WordStemmer::Split(std::string_view utf8,
    const std::function<bool(std::string_view stem, int begin, int end)>& word,
    const std::function<bool(std::string_view folded)>& wanted)
{
    const CodePoint* const points = CodePoints();
    // A letter may go in while the word is shorter than kMaxWordBytes, and it takes up to 4 bytes.
    char buffers[2][kMaxWordBytes + 4];
    char* folded = buffers[0];
    size_t size = 0;
    int begin = -1;
    int end = 0;
    bool cyrillic = false;
    bool latin = false;
    char32_t last = 0; // the last letter of the word, as written
    // A word is stemmed once the next one has been read: its slot in the cache of stems, asked for
    // when it ends, comes from memory meanwhile.
    struct Held {
        std::string_view folded;
        int begin = -1;
        int end = 0;
        bool cyrillic = false;
        bool latin = false;
        CachedStem* slot = nullptr;
    } held;
    const auto stemHeld = [&] {
        const int from = std::exchange(held.begin, -1);
        const std::string_view text = held.folded;
        return word(!wanted || wanted(text) ? Stem(text, held.cyrillic, held.latin, held.slot) : std::string_view(),
            from, held.end);
    };
    const auto finish = [&] {
        bool more = true;
        if (begin >= 0 && size > 0) {
            const std::string_view text(folded, size);
            const Held next { text, begin, end, cyrillic, latin, Slot(text, cyrillic, latin) };
            if (held.begin >= 0)
                more = stemHeld();
            held = next;
            folded = folded == buffers[0] ? buffers[1] : buffers[0];
        }
        size = 0;
        begin = -1;
        cyrillic = latin = false;
        last = 0;
        return more;
    };
    const auto* const bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        char32_t c = bytes[i];
        int length = 1;
        if (c >= 0x80) {
            // Two bytes (Cyrillic, Latin with marks) decode here; the rest, and what is invalid, below.
            if (c >= 0xC2 && c < 0xE0 && i + 1 < n && (bytes[i + 1] & 0xC0) == 0x80) {
                c = ((c & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
                length = 2;
            } else {
                length = Decode(utf8, i, &c);
                if (length == 0) {
                    if (!finish())
                        return;
                    ++i;
                    continue;
                }
            }
        }
        const size_t at = i;
        i += size_t(length);
        Kind kind = c < kTabled ? points[c].kind : KindOf(c);
        // An apostrophe after a vowel and before a letter marks the stress: «за'мок».
        if (c == u'\'' && begin >= 0 && IsCyrillicVowel(last) && i < n) {
            char32_t next = 0;
            if (Decode(utf8, i, &next) > 0 && KindOf(next) == Kind::Letter)
                kind = Kind::Joiner;
        }
        switch (kind) {
        case Kind::Letter: {
            if (begin < 0)
                begin = int(at);
            end = int(i);
            if (size < size_t(kMaxWordBytes)) {
                if (c < kTabled) {
                    std::memcpy(folded + size, points[c].folded, 4);
                    size += points[c].bytes;
                } else {
                    std::string letter;
                    Append(letter, Fold(c));
                    size = size_t(std::copy(letter.begin(), letter.end(), folded + size) - folded);
                }
            }
            cyrillic = cyrillic || IsCyrillic(c);
            latin = latin || (c < 0x250 && c >= 'A');
            last = c;
            break;
        }
        case Kind::Mark:
            // A breve makes и into й; every other mark is a stress mark or a diaeresis, and goes.
            if (begin >= 0) {
                end = int(i);
                if (c == 0x306 && (last == U'и' || last == U'И') && size >= 2) {
                    constexpr std::string_view kShortI = "й";
                    std::copy(kShortI.begin(), kShortI.end(), folded + size - kShortI.size());
                }
            }
            break;
        case Kind::Joiner:
            break;
        case Kind::Other:
            if (!finish())
                return;
            break;
        }
    }
    if (finish() && held.begin >= 0)
        stemHeld();
}

std::vector<std::string> WordStemmer::Stems(QStringView text)
{
    std::vector<std::string> stems;
    const QByteArray utf8 = text.toUtf8();
    Split(std::string_view(utf8.constData(), size_t(utf8.size())), [&](std::string_view stem, int, int) {
        stems.emplace_back(stem);
        return true;
    });
    return stems;
}

} // namespace brev
