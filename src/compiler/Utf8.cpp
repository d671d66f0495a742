/*
 * Validates UTF-8 and turns it into UTF-16, working on eight ASCII bytes or a run of two-byte
 * sequences at a time where it can. Next holds the strict rules for one sequence; FirstBad and
 * Scan skip over runs and hand it what the runs leave. Decoding takes two passes: Scan validates
 * and counts the units, the caller provides room for that many, and DecodeScanned writes them
 * without validating again. The two must therefore be given the same `escapes` and agree on each
 * escape.
 */
#include "Utf8.h"

#include "BuildError.h"

#include <cstring>

namespace brev::Utf8 {

namespace {

constexpr quint64 kOnes = 0x0101010101010101u;
constexpr quint64 kHighBits = 0x8080808080808080u;

// Whether one of the eight bytes of w is zero, or is c.
bool HasZeroByte(quint64 w)
{
    // Subtracting 1 sets the top bit of a zero byte, and ~w drops bytes that had it set already. A
    // borrow can mark a 0x01 byte above a zero one, so the result tells whether there is a zero
    // byte, not where.
    return ((w - kOnes) & ~w & kHighBits) != 0;
}
bool HasByte(quint64 w, uchar c)
{
    // The product repeats c in all eight bytes, so the XOR leaves zero exactly where a byte equals
    // c.
    return HasZeroByte(w ^ (kOnes * c));
}

bool IsEscaped(uchar next)
{
    return next == 'n' || next == 't' || next == '\\';
}

// A run of two-byte sequences, the bulk of Cyrillic text: how many bytes of it start at p.
inline qsizetype TwoByteRun(const uchar* p, const uchar* end)
{
    const uchar* q = p;
    // Leads 0xC0 and 0xC1 would be overlong forms of ASCII, so the run stops there and Next
    // rejects them.
    while (end - q >= 2 && q[0] >= 0xC2 && q[0] <= 0xDF && (q[1] & 0xC0) == 0x80)
        q += 2;
    return q - p;
}

// An ASCII run without a backslash or U+0000, eight bytes at a time: how many bytes of it start at p.
inline qsizetype PlainAsciiRun(const uchar* p, const uchar* end)
{
    // The result is a multiple of 8, and 0 when fewer than eight bytes are left or the first eight
    // hold a byte to look at; the caller then takes one byte itself.
    const uchar* q = p;
    while (end - q >= 8) {
        quint64 w;
        std::memcpy(&w, q, 8);
        if ((w & kHighBits) != 0 || HasZeroByte(w) || HasByte(w, '\\'))
            break;
        q += 8;
    }
    return q - p;
}

// An ASCII run of any bytes, eight at a time: how many bytes of it start at p.
inline qsizetype AsciiRun(const uchar* p, const uchar* end)
{
    const uchar* q = p;
    while (end - q >= 8) {
        quint64 w;
        std::memcpy(&w, q, 8);
        if ((w & kHighBits) != 0)
            break;
        q += 8;
    }
    return q - p;
}

} // namespace

int Next(const uchar*& p, const uchar* end)
{
    // Needs p < end, as the first byte is read unchecked.
    const uchar b = *p;
    if (b < 0x80) {
        ++p;
        return b;
    }
    int length;
    char32_t min;
    char32_t c;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, min = 0x80, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, min = 0x800, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, min = 0x10000, c = b & 0x07;
    } else {
        // 0x80 to 0xBF cannot start a sequence, 0xC0 and 0xC1 are overlong, and 0xF5 upwards would
        // pass U+10FFFF.
        return -1;
    }
    if (end - p < length)
        return -1;
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits: D0 96 gives 0x10, then 0x10 << 6 | 0x16 = U+0416.
        c = (c << 6) | (p[k] & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 comes to 0, below min 0x800, and ED A0
    // 80 to the surrogate U+D800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return -1;
    p += length;
    return int(c);
}

qsizetype FirstBad(QByteArrayView bytes)
{
    const auto* begin = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* end = begin + bytes.size();
    const uchar* p = begin;
    while (p < end) {
        // Either run may be empty. Next then takes one sequence of any length, including the ASCII
        // bytes too few for a block of eight, so each round advances or returns.
        p += AsciiRun(p, end);
        p += TwoByteRun(p, end);
        if (p < end && Next(p, end) < 0)
            return p - begin;
    }
    return -1;
}

qsizetype CompletePrefix(QByteArrayView bytes)
{
    // A cut sequence has at most three of its four bytes, so looking back further is pointless.
    // With E2 82 at the end, the lead is found at back = 2 and needs 3 bytes, so both are left
    // out; D0 96 is whole and stays.
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const uchar b = uchar(bytes[bytes.size() - back]);
        if (b < 0x80)
            break;
        if (b >= 0xC0) {
            const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            return length > back ? bytes.size() - back : bytes.size();
        }
    }
    // Nothing is validated here: malformed bytes stay in the prefix for the decoder to find.
    return bytes.size();
}

void Check(QByteArrayView bytes, const QString& path, qint64 firstLine)
{
    const qsizetype bad = FirstBad(bytes);
    if (bad >= 0) {
        // Lines are counted only once an error is found, so valid text costs a single pass.
        const qint64 line = firstLine + bytes.first(bad).count('\n');
        throw BuildError(QStringLiteral("%1:%2: not valid UTF-8").arg(path).arg(line));
    }
}

QString Decode(QByteArrayView bytes, const QString& where)
{
    QString text;
    if (!DecodeInto(bytes, text))
        throw BuildError(QStringLiteral("%1: not valid UTF-8").arg(where));
    return text;
}

bool DecodeInto(QByteArrayView bytes, QString& out)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const Measure m = Scan(p, p + bytes.size(), false);
    if (!m.valid)
        return false;
    // Sized before writing, since DecodeScanned stores through a bare pointer and does not grow
    // the string.
    out.resize(m.units);
    DecodeScanned(p, p + bytes.size(), false, reinterpret_cast<char16_t*>(out.data()));
    return true;
}

QString DecodeLenient(QByteArrayView bytes, Recoded* how)
{
    // 0x80..0x9F in Windows-1252; 0 where the code page defines nothing.
    static constexpr char16_t kHigh[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
        0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
    *how = Recoded::None;
    QString text;
    if (DecodeInto(bytes, text))
        return text;
    *how = Recoded::Windows1252;
    text.resize(0);
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* end = p + bytes.size();
    while (p < end) {
        const int c = Next(p, end);
        if (c >= 0) {
            text.append(QChar::fromUcs4(char32_t(c)));
            continue;
        }
        // Only one byte is given up, and decoding resumes at the next, which may start a valid
        // sequence. Next accepts every byte below 0x80, so b - 0x80 cannot be negative: 0x93 takes
        // kHigh[19], U+201C.
        const uchar b = *p++;
        char16_t unit = b >= 0xA0 ? char16_t(b) : kHigh[b - 0x80];
        if (unit == 0) {
            // Once set, Replaced stays, even if later bytes do map.
            unit = u'\uFFFD';
            *how = Recoded::Replaced;
        }
        text.append(QChar(unit));
    }
    return text;
}

Measure Scan(const uchar* p, const uchar* end, bool escapes)
{
    Measure scan;
    qint64 units = 0;
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            const qsizetype run = PlainAsciiRun(p, end);
            if (run > 0) {
                p += run;
                units += run;
                continue;
            }
            if (b == 0) {
                scan.nul = true;
            } else if (escapes && b == '\\' && end - p >= 2 && IsEscaped(p[1])) {
                // Three here and one below make the four units of <br>. A backslash before any
                // other letter, or as the last byte, counts as itself.
                if (p[1] == 'n')
                    units += 3; // <br>
                ++p;
            }
            ++p;
            ++units;
        } else if (const qsizetype run = TwoByteRun(p, end); run > 0) {
            p += run;
            units += run / 2;
        } else {
            const int c = Next(p, end);
            if (c < 0)
                return { units, false, scan.nul };
            // Code points from U+10000 take a surrogate pair.
            units += c >= 0x10000 ? 2 : 1;
        }
    }
    scan.units = units;
    return scan;
}

char16_t* DecodeScanned(const uchar* p, const uchar* end, bool escapes, char16_t* out)
{
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            // ASCII up to the next backslash or non-ASCII byte.
            while (end - p >= 8) {
                quint64 w;
                std::memcpy(&w, p, 8);
                // U+0000 does not stop the block, unlike in Scan, because it is copied like any
                // other unit.
                if ((w & kHighBits) != 0 || HasByte(w, '\\'))
                    break;
                for (int k = 0; k < 8; ++k)
                    out[k] = char16_t(p[k]);
                p += 8;
                out += 8;
            }
            while (p < end && *p < 0x80) {
                char16_t c = *p;
                // Must stay the same test as in Scan, or the units written would differ from the
                // units counted.
                if (escapes && c == u'\\' && end - p >= 2 && IsEscaped(p[1])) {
                    ++p;
                    if (*p == 'n') {
                        *out++ = u'<';
                        *out++ = u'b';
                        *out++ = u'r';
                        c = u'>';
                    } else {
                        c = *p == 't' ? u'\t' : u'\\';
                    }
                }
                *out++ = c;
                ++p;
            }
        } else if (b < 0xE0) {
            while (end - p >= 2 && (p[0] & 0xE0) == 0xC0) {
                *out++ = char16_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
                p += 2;
            }
            if (p < end && (*p & 0xE0) == 0xC0)
                break; // cut short: only a changed file has that
            // A stray continuation byte matches neither test above; without this step p would not
            // move and the outer loop would not end.
            if (p < end && *p >= 0x80 && *p < 0xC0) {
                *out++ = u'\uFFFD'; // likewise
                ++p;
            }
        } else if (b < 0xF0) {
            if (end - p < 3)
                break;
            *out++ = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else {
            if (end - p < 4)
                break;
            // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower
            // ten, 0x200, give 0xDE00. The masks keep both units in the surrogate ranges whatever
            // the bytes are.
            const char32_t c
                = (char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F))
                - 0x10000;
            out[0] = char16_t(0xD800 + ((c >> 10) & 0x3FF));
            out[1] = char16_t(0xDC00 + (c & 0x3FF));
            out += 2;
            p += 4;
        }
    }
    return out;
}

} // namespace brev::Utf8
