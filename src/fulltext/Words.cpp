#include "Words.h"

#include <QChar>

#include <libstemmer.h>

#include <stdexcept>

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

enum class Kind { Letter, Mark, Joiner, Other };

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

} // namespace

WordStemmer::WordStemmer()
    : russian_(sb_stemmer_new("russian", "UTF_8"))
    , english_(sb_stemmer_new("english", "UTF_8"))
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

std::string_view WordStemmer::Stem(const std::string& folded, bool cyrillic, bool latin)
{
    sb_stemmer* stemmer = cyrillic ? russian_ : latin ? english_ : nullptr;
    if (!stemmer)
        return folded;
    // The instrumental plural in -ьми (лошадьми, детьми, людьми) is one Snowball does not know;
    // as -ями it stems as the word's other forms do.
    static const std::string softMi = "ьми";
    const std::string* word = &folded;
    std::string respelled;
    if (cyrillic && folded.size() > softMi.size() + 4 && folded.ends_with(softMi)) {
        respelled = folded.substr(0, folded.size() - softMi.size()) + "ями";
        word = &respelled;
    }
    const sb_symbol* stem
        = sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(word->data()), int(word->size()));
    if (!stem)
        throw std::bad_alloc();
    const int length = sb_stemmer_length(stemmer);
    // A stem never comes out empty for a word that went in.
    if (length <= 0)
        return folded; // not the respelled copy, which ends with this call
    return { reinterpret_cast<const char*>(stem), size_t(length) };
}

void WordStemmer::Split(std::string_view utf8,
    const std::function<bool(std::string_view stem, int begin, int end)>& word,
    const std::function<bool(std::string_view folded)>& wanted)
{
    std::string folded;
    int begin = -1;
    int end = 0;
    bool cyrillic = false;
    bool latin = false;
    char32_t last = 0; // the last letter of the word, as written
    const auto finish = [&] {
        bool more = true;
        if (begin >= 0 && !folded.empty())
            more = word(!wanted || wanted(folded) ? Stem(folded, cyrillic, latin) : std::string_view(), begin, end);
        folded.clear();
        begin = -1;
        cyrillic = latin = false;
        last = 0;
        return more;
    };
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        const int length = Decode(utf8, i, &c);
        if (length == 0) {
            if (!finish())
                return;
            ++i;
            continue;
        }
        const size_t at = i;
        i += size_t(length);
        Kind kind = KindOf(c);
        // An apostrophe after a vowel and before a letter marks the stress: «за'мок».
        if (c == u'\'' && begin >= 0 && IsCyrillicVowel(last) && i < utf8.size()) {
            char32_t next = 0;
            if (Decode(utf8, i, &next) > 0 && KindOf(next) == Kind::Letter)
                kind = Kind::Joiner;
        }
        switch (kind) {
        case Kind::Letter: {
            if (begin < 0)
                begin = int(at);
            end = int(i);
            if (folded.size() < size_t(kMaxWordBytes))
                Append(folded, Fold(c));
            cyrillic = cyrillic || IsCyrillic(c);
            latin = latin || (c < 0x250 && c >= 'A');
            last = c;
            break;
        }
        case Kind::Mark:
            // A breve makes и into й; every other mark is a stress mark or a diaeresis, and goes.
            if (begin >= 0) {
                end = int(i);
                if (c == 0x306 && (last == U'и' || last == U'И') && folded.size() >= 2) {
                    folded.resize(folded.size() - 2);
                    Append(folded, U'й');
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
    finish();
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
