/*
 * Parses the text in one pass from left to right: blanks, sign and base prefix each move the index
 * on, then DigitValue turns the remaining units into a magnitude that is checked digit by digit.
 * Each rejection throws the error built by the same lambda.
 */
#include "StrToInt.h"

#include "Exceptions.h"

namespace brev {

namespace {

int DigitValue(char16_t c, int base)
{
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    // One mapping serves both bases: 'a' gives 10, which is refused in base 10 and accepted in
    // base 16.
    return v < base ? v : -1;
}

} // namespace

qint32 StrToInt(QStringView text)
{
    const auto fail = [&] {
        // A damaged file can put a whole megabyte into one line; a message box needs only its start.
        constexpr qsizetype kShown = 80;
        const QString shown = text.size() > kShown ? text.first(kShown).toString() + QChar(0x2026) : text.toString();
        return EConvertError(QStringLiteral("''%1'' is not a valid integer value").arg(shown));
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Reached by empty or blank text, a lone sign and a bare prefix such as "0x".
    if (i == n)
        throw fail();
    // Magnitude limit: 2^31 for a negative value, 2^31 - 1 otherwise.
    const qint64 limit = negative ? 2147483648LL : 2147483647LL;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const int d = DigitValue(text[i].unicode(), base);
        if (d < 0)
            throw fail();
        magnitude = magnitude * base + d;
        // Testing after each digit keeps the next product below 2^36, so qint64 cannot overflow
        // however long the text is.
        if (magnitude > limit)
            throw fail();
    }
    return qint32(negative ? -magnitude : magnitude);
}

} // namespace brev
