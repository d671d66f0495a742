#include "TextCodec.h"

#include "Exceptions.h"
#include "RegularFile.h"

#include <QFile>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brev {

namespace {

// Windows-1251 bytes 0x80..0xFF. 0x98 has no character and decodes to U+0098.
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402,
    0x0403,
    0x201A,
    0x0453,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x20AC,
    0x2030,
    0x0409,
    0x2039,
    0x040A,
    0x040C,
    0x040B,
    0x040F,
    0x0452,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x0098,
    0x2122,
    0x0459,
    0x203A,
    0x045A,
    0x045C,
    0x045B,
    0x045F,
    0x00A0,
    0x040E,
    0x045E,
    0x0408,
    0x00A4,
    0x0490,
    0x00A6,
    0x00A7,
    0x0401,
    0x00A9,
    0x0404,
    0x00AB,
    0x00AC,
    0x00AD,
    0x00AE,
    0x0407,
    0x00B0,
    0x00B1,
    0x0406,
    0x0456,
    0x0491,
    0x00B5,
    0x00B6,
    0x00B7,
    0x0451,
    0x2116,
    0x0454,
    0x00BB,
    0x0458,
    0x0405,
    0x0455,
    0x0457,
    0x0410,
    0x0411,
    0x0412,
    0x0413,
    0x0414,
    0x0415,
    0x0416,
    0x0417,
    0x0418,
    0x0419,
    0x041A,
    0x041B,
    0x041C,
    0x041D,
    0x041E,
    0x041F,
    0x0420,
    0x0421,
    0x0422,
    0x0423,
    0x0424,
    0x0425,
    0x0426,
    0x0427,
    0x0428,
    0x0429,
    0x042A,
    0x042B,
    0x042C,
    0x042D,
    0x042E,
    0x042F,
    0x0430,
    0x0431,
    0x0432,
    0x0433,
    0x0434,
    0x0435,
    0x0436,
    0x0437,
    0x0438,
    0x0439,
    0x043A,
    0x043B,
    0x043C,
    0x043D,
    0x043E,
    0x043F,
    0x0440,
    0x0441,
    0x0442,
    0x0443,
    0x0444,
    0x0445,
    0x0446,
    0x0447,
    0x0448,
    0x0449,
    0x044A,
    0x044B,
    0x044C,
    0x044D,
    0x044E,
    0x044F,
};

int Cp1251Byte(char16_t c)
{
    if (c < 0x80)
        return c;
    // А..я, most of a Russian text, lie in one run at the top of the code page.
    if (c >= 0x0410 && c <= 0x044F)
        return int(c - 0x0410 + 0xC0);
    for (size_t i = 0; i < 0x40; ++i)
        if (kCp1251High[i] == c)
            return int(0x80 + i);
    return -1;
}

QString CutAtNul(QString text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

} // namespace

QString DecodeWindows1251(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = b < 0x80 ? char16_t(b) : kCp1251High[b - 0x80];
    }
    return out;
}

QByteArray EncodeWindows1251(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = Cp1251Byte(text[i].unicode());
        out[i] = char(b < 0 ? '?' : b);
    }
    return out;
}

qsizetype EncodeWindows1251(QStringView text, char* out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = Cp1251Byte(text[i].unicode());
        if (b < 0)
            return i;
        out[i] = char(b);
    }
    return text.size();
}

bool FitsWindows1251(QStringView text)
{
    for (QChar c : text)
        if (Cp1251Byte(c.unicode()) < 0)
            return false;
    return true;
}

QString DecodeText(QByteArrayView bytes)
{
    // The mark is dropped once; a second one is text (a word list's first headword may begin with
    // U+FEFF), where Qt's decoders would drop it too.
    constexpr auto kAfterMark = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    if (bytes.startsWith(Utf16LeMark)) {
        QStringDecoder decoder(QStringConverter::Utf16LE, kAfterMark);
        return CutAtNul(decoder.decode(bytes.sliced(Utf16LeMark.size())));
    }
    if (bytes.startsWith(Utf16BeMark)) {
        QStringDecoder decoder(QStringConverter::Utf16BE, kAfterMark);
        return CutAtNul(decoder.decode(bytes.sliced(Utf16BeMark.size())));
    }
    if (bytes.startsWith(Utf8Mark)) {
        QStringDecoder decoder(QStringConverter::Utf8, kAfterMark);
        return CutAtNul(decoder.decode(bytes.sliced(Utf8Mark.size())));
    }
    return CutAtNul(DecodeWindows1251(bytes));
}

std::vector<LineSpan> SplitLines(QStringView text)
{
    std::vector<LineSpan> lines;
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && p[i] != u'\r' && p[i] != u'\n')
            ++i;
        lines.push_back({ start, i - start });
        if (i < n && p[i] == u'\r')
            ++i;
        if (i < n && p[i] == u'\n')
            ++i;
    }
    return lines;
}

namespace {

// Where a line of bytes ends: at CR, LF or NUL, the bytes that stand for U+000D, U+000A and
// U+0000 in UTF-8 and in Windows-1251 alike, and in no other place. Returns `size` when none.
qsizetype FindLineEndByte(const char* p, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__)
    // A byte at or below CR is a candidate; the rare other control characters are passed over.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        for (int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(v, cr), zero)); mask != 0; mask &= mask - 1) {
            const char c = p[i + __builtin_ctz(unsigned(mask))];
            if (c == '\r' || c == '\n' || c == '\0')
                return i + __builtin_ctz(unsigned(mask));
        }
    }
#endif
    for (; i < size; ++i)
        if (p[i] == '\r' || p[i] == '\n' || p[i] == '\0')
            return i;
    return size;
}

// How many lines SplitLines would make of the bytes, or a little more: CR LF counts once, and
// a NUL does not stop the count. Reading the bytes once more is cheaper than a list regrown.
qsizetype CountLinesAtMost(const char* p, qsizetype size)
{
    qsizetype ends = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const auto crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const auto lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        // An LF right after a CR in the same block ends no line of its own.
        ends += __builtin_popcount(crs) + __builtin_popcount(lfs & ~(crs << 1));
    }
#endif
    for (; i < size; ++i)
        ends += p[i] == '\r' || (p[i] == '\n' && (i == 0 || p[i - 1] != '\r'));
    return ends + 1;
}

} // namespace

QStringList DecodeLines(QByteArrayView bytes)
{
    QStringList lines;
    // UTF-16 (never written by this program) is decoded whole.
    if (bytes.startsWith(Utf16LeMark) || bytes.startsWith(Utf16BeMark)) {
        const QString text = DecodeText(bytes);
        for (const LineSpan& s : SplitLines(text))
            lines.append(text.sliced(s.start, s.length));
        return lines;
    }
    const bool utf8 = bytes.startsWith(Utf8Mark);
    if (utf8)
        bytes = bytes.sliced(Utf8Mark.size());
    const char* p = bytes.data();
    const qsizetype size = bytes.size();
    lines.reserve(CountLinesAtMost(p, size));
    // The decoder of DecodeText; it writes into a scratch buffer, so each line's string is made
    // once at its exact length (UTF-8 decoding would otherwise allocate for the worst case).
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    std::vector<QChar> scratch;
    qsizetype i = 0;
    while (i < size) {
        const qsizetype start = i;
        const qsizetype end = FindLineEndByte(p, i, size);
        if (end < size && p[end] == '\0' && end == start)
            break;
        if (utf8) {
            // The line end goes to the decoder with the line: an unfinished sequence before it then
            // decodes as it does in the whole text. It comes back as one unit, which is left out.
            const qsizetype ending = end < size ? 1 : 0;
            const QByteArrayView line(p + start, end - start + ending);
            if (scratch.size() < size_t(line.size()))
                scratch.resize(size_t(line.size()));
            const QChar* decoded = decoder.appendToBuffer(scratch.data(), line);
            lines.append(QString(scratch.data(), decoded - scratch.data() - ending));
        } else {
            lines.append(DecodeWindows1251(QByteArrayView(p + start, end - start)));
        }
        if (end < size && p[end] == '\0')
            break;
        i = end;
        if (i < size && p[i] == '\r')
            ++i;
        if (i < size && p[i] == '\n')
            ++i;
    }
    return lines;
}

QByteArray ReadWholeFile(const QString& path)
{
    const RegularFile file = OpenRegularFile(path);
    if (file.fd < 0)
        throw EFOpenError::ForPath(path, file.ErrorText());
    const int fd = file.fd;
    QByteArray data;
    data.reserve(qsizetype(file.size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw EFOpenError::ForPath(path, SystemErrorText(err));
        }
        if (got == 0)
            break;
        data.append(buffer, got);
    }
    ::close(fd);
    return data;
}

} // namespace brev
