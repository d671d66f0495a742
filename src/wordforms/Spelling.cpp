#include "Spelling.h"

#include <algorithm>

namespace brev {

namespace {

bool IsCyrillicVowel(QChar c)
{
    static constexpr QStringView vowels = u"аеёиоуыэюяАЕЁИОУЫЭЮЯ";
    return vowels.contains(c);
}

// The breve and the diaeresis make й and ё (and Ї, Ў in other languages): letters, not stress.
bool IsStressMark(QChar c)
{
    const QChar::Category category = c.category();
    return (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing) && c.unicode() != 0x0306
        && c.unicode() != 0x0308;
}

// A US keyboard's keys and what the same keys type on the Russian layout, position by position.
constexpr QStringView kUsKeys = u"qwertyuiop[]asdfghjkl;'zxcvbnm,./`"
                                u"QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?~"
                                u"@#$^&|";
constexpr QStringView kRussianKeys = u"йцукенгшщзхъфывапролджэячсмитьбю.ё"
                                     u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ,Ё"
                                     u"\"№;:?/";
static_assert(kUsKeys.size() == kRussianKeys.size());

} // namespace

namespace {

// ASCII and the Russian letters carry no mark and compose with nothing: text of these alone needs
// no normalisation. Ѐ, Ѓ, Ќ, Ѝ and their small forms carry a grave or an acute.
bool Unmarked(char16_t c)
{
    if (c < 0x80)
        return true;
    if (c < 0x0400 || c > 0x045F)
        return false;
    switch (c) {
    case 0x0400:
    case 0x0403:
    case 0x040C:
    case 0x040D:
    case 0x0450:
    case 0x0453:
    case 0x045C:
    case 0x045D:
        return false;
    default:
        return true;
    }
}

// Where a piece of text may end so that its normalisation is that of the whole: before a character
// that begins a new cluster (no mark, no second half of a pair). A character below U+0300 or a
// Russian letter composes with nothing before it; any other starter is taken once the piece is long,
// since no reader's text holds a mark-laden run of that length.
bool PieceMayEndBefore(QChar next, qsizetype pieceLength)
{
    const char16_t c = next.unicode();
    if (c < 0x0300 || (c >= 0x0400 && c <= 0x045F))
        return pieceLength >= 64;
    return pieceLength >= 1024 && !next.isLowSurrogate() && !next.isMark() && next.combiningClass() == 0;
}

QString WithoutMarks(QStringView piece)
{
    // Decomposed first, so that a mark precomposed with its letter comes apart from it.
    const QString decomposed = piece.toString().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!IsStressMark(c))
            bare += c;
    }
    return bare.normalized(QString::NormalizationForm_C);
}

} // namespace

QString WithoutStressMarks(QStringView text)
{
    QString composed;
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return Unmarked(c.unicode()); })) {
        composed = text.toString();
    } else {
        // Qt normalises a long text in time that grows with the square of its length: piece by
        // piece, a selection of a megabyte takes milliseconds.
        composed.reserve(text.size());
        qsizetype start = 0;
        for (qsizetype i = 1; i <= text.size(); ++i) {
            if (i == text.size() || PieceMayEndBefore(text[i], i - start)) {
                composed += WithoutMarks(text.sliced(start, i - start));
                start = i;
            }
        }
    }
    QString out;
    out.reserve(composed.size());
    for (const QChar c : composed) {
        if (c == u'\'' && !out.isEmpty() && IsCyrillicVowel(out.back()))
            continue;
        out += c;
    }
    return out;
}

bool HasCyrillicLetter(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (QChar::script(c) == QChar::Script_Cyrillic && QChar::isLetter(c))
            return true;
    }
    return false;
}

QString OnRussianLayout(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out) {
        const qsizetype key = kUsKeys.indexOf(c);
        if (key >= 0)
            c = kRussianKeys[key];
    }
    return out;
}

QStringList TypographicVariants(QStringView text)
{
    const auto isApostrophe = [](QChar c) { return c == u'\'' || c == u'\u2019' || c == u'\u2018' || c == u'\u02BC'; };
    const auto isHyphen
        = [](QChar c) { return c == u'-' || c == u'\u2010' || c == u'\u2011' || c == u'\u2013' || c == u'\u2014'; };
    const auto spelled = [&](QChar apostrophe, QChar hyphen) {
        QString out = text.toString();
        for (QChar& c : out) {
            if (!apostrophe.isNull() && isApostrophe(c))
                c = apostrophe;
            else if (!hyphen.isNull() && isHyphen(c))
                c = hyphen;
        }
        return out;
    };
    QStringList variants;
    for (const QString& v : { spelled(u'\'', u'-'), spelled(u'\u2019', u'\u2010'), spelled(u'\u2019', QChar()),
             spelled(QChar(), u'\u2010') }) {
        if (v != text && !variants.contains(v))
            variants.append(v);
    }
    return variants;
}

} // namespace brev
