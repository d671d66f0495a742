/*
 * Brings text to one form for comparing, and holds small tests and folds for single letters. Past
 * the trim each step keeps the length, so a position in the normalised text is the same position
 * in the trimmed one.
 */
#include "Search.h"

namespace brev {

QString ReplaceYo(QString text)
{
    text.replace(QChar(0x0401), QChar(0x0415));
    return text;
}

bool IsCyrillicCapital(QChar c)
{
    return c.unicode() >= 0x0410 && c.unicode() <= 0x042F;
}

bool IsLatinCapital(QChar c)
{
    return c.unicode() >= u'A' && c.unicode() <= u'Z';
}

QChar FoldLatinAccent(QChar c)
{
    switch (c.unicode()) {
    case 0x00C0:
        return QChar(u'A');
    case 0x00C9:
        return QChar(u'E');
    case 0x00D6:
        return QChar(u'O');
    default:
        return c;
    }
}

QString UpperCaseUnits(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Surrogates stay as they are: a lone code unit has no case of its own.
        const char32_t upper = QChar::isSurrogate(c) ? char32_t(c) : QChar::toUpper(char32_t(c));
        // A capital beyond U+FFFF would need two units, so the character is then left as it is.
        dst[i] = QChar(upper > 0xFFFF ? c : char16_t(upper));
    }
    return out;
}

QStringView TrimControl(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

QString NormaliseSearchText(QStringView text)
{
    // Upper-casing comes before ReplaceYo, which knows only the capital: U+0451 becomes U+0401,
    // then U+0415.
    return ReplaceYo(UpperCaseUnits(TrimControl(text)));
}

} // namespace brev
