#include "Spelling.h"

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

QString WithoutStressMarks(QStringView text)
{
    // Decomposed first, so that a mark precomposed with its letter comes apart from it.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!IsStressMark(c))
            bare += c;
    }
    const QString composed = bare.normalized(QString::NormalizationForm_C);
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
