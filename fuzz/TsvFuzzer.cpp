// brevdict build --from tsv over an arbitrary source, gzip-compressed when the first byte is odd;
// whatever builds must pass brevdict check.
#include "FuzzSupport.h"

using namespace brev;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView source(data + 1, qsizetype(size - 1));
    const QString path = fuzz::FreshDir(QStringLiteral("in")) + QStringLiteral("/cards.tsv");
    fuzz::WriteFile(path, data[0] & 1 ? QByteArrayView(fuzz::Gzip(source)) : source);
    fuzz::BuildAndCheck(QStringLiteral("tsv"), { path });
    return 0;
}
