/*
 * Helpers for the compiler tests: they catch build errors as text, pack bytes as gzip or dictzip,
 * read and write whole files, and build a dictionary and open it again. BuiltDictionary ties these
 * to the builder: Build has to succeed before CheckProblems is called, because the check uses the
 * opened dictionary and the article bytes that Build leaves behind.
 */
#include "CompilerTestSupport.h"

#include "compiler/BuildError.h"
#include "dictionary/Check.h"
#include "support/TempDictionary.h"

#include <QFile>
#include <QtEndian>

#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace brev::test {

// Only BuildError is turned into text; other exceptions pass through to the test.
QString BuildErrorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const BuildError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

QByteArray Gzip(const QByteArray& bytes)
{
    z_stream z {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer.
    if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // Room for the worst case, so that one call with Z_FINISH can complete the stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// chunkLength must be from 1 to 65535: zero would never end the loop, and the header stores it in
// 16 bits.
QByteArray Dictzip(const QByteArray& bytes, int chunkLength, int level)
{
    z_stream z {};
    // Negative window bits give raw deflate data, since the header and trailer are put together by
    // hand below.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    QByteArray data;
    std::vector<quint16> sizes;
    const auto deflatePiece = [&](const char* in, qsizetype size, int flush) {
        QByteArray out(qsizetype(deflateBound(&z, uLong(size))) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z.avail_in = uInt(size);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int status = deflate(&z, flush);
        if (status != (flush == Z_FINISH ? Z_STREAM_END : Z_OK) || z.avail_in != 0)
            throw std::runtime_error("deflate");
        return out.first(out.size() - qsizetype(z.avail_out));
    };
    // A full flush after each chunk lets it be unpacked without the earlier ones. With 25 bytes
    // and a length of 10 the chunks are 10, 10 and 5.
    for (qsizetype at = 0; at < bytes.size(); at += chunkLength) {
        const QByteArray chunk
            = deflatePiece(bytes.constData() + at, qMin<qsizetype>(chunkLength, bytes.size() - at), Z_FULL_FLUSH);
        if (chunk.size() > 0xFFFF)
            throw std::runtime_error("chunk too large for dictzip");
        sizes.push_back(quint16(chunk.size()));
        data += chunk;
    }
    // Ends the deflate stream; these last bytes belong to no chunk and get no size in the table.
    data += deflatePiece(nullptr, 0, Z_FINISH);
    deflateEnd(&z);

    QByteArray header("\x1F\x8B\x08\x04\0\0\0\0\x02\x03", 10);
    const auto u16 = [](QByteArray& out, qsizetype value) {
        char le[2];
        qToLittleEndian<quint16>(quint16(value), le);
        out.append(le, 2);
    };
    const qsizetype count = qsizetype(sizes.size());
    // Four bytes of subfield header, six of fixed fields and two per chunk: 16 for three chunks.
    u16(header, 10 + 2 * count); // XLEN
    header += "RA";
    u16(header, 6 + 2 * count);
    u16(header, 1); // version
    u16(header, chunkLength);
    u16(header, count);
    for (const quint16 size : sizes)
        u16(header, size);
    QByteArray trailer(8, '\0');
    qToLittleEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()))), trailer.data());
    qToLittleEndian<quint32>(quint32(bytes.size()), trailer.data() + 4);
    return header + data + trailer;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

// A missing file gives the same empty result as an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// If Write throws, the dictionary and article bytes of the previous build stay in place.
void BuiltDictionary::Build(DictionaryBuilder& builder, const BuildOptions& options)
{
    builder.Write(dir.path(), options);
    dictionary = OpenDictionary(dir.path());
    articleFile = ReadBytes(dir.filePath(QStringLiteral("brev/brev.uvs")));
}

QString BuiltDictionary::CheckProblems() const
{
    QString problems;
    // The message is filled in last, so a percent sign in it is not taken for a placeholder.
    CheckDictionary(*dictionary, articleFile,
        [&](const Problem& p) { problems += QStringLiteral("entry %1: %2\n").arg(p.entry).arg(p.message); });
    return problems;
}

} // namespace brev::test
