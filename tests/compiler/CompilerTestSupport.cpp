#include "CompilerTestSupport.h"

#include "dictionary/Check.h"
#include "support/TempDictionary.h"

#include <QFile>

#include <stdexcept>
#include <zlib.h>

namespace brev::test {

QByteArray Gzip(const QByteArray& bytes)
{
    z_stream z {};
    if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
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

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void BuiltDictionary::Build(DictionaryBuilder& builder, const BuildOptions& options)
{
    builder.Write(dir.path(), options);
    dictionary = OpenDictionary(dir.path());
    articleFile = ReadBytes(dir.filePath(QStringLiteral("brev/brev.uvs")));
}

QString BuiltDictionary::CheckProblems() const
{
    QString problems;
    CheckDictionary(*dictionary, articleFile,
        [&](const Problem& p) { problems += QStringLiteral("entry %1: %2\n").arg(p.entry).arg(p.message); });
    return problems;
}

} // namespace brev::test
