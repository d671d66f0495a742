#include "TextCodec.h"

#include "Exceptions.h"
#include "RegularFile.h"

#include <QFile>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <unistd.h>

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
    for (size_t i = 0; i < kCp1251High.size(); ++i)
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
