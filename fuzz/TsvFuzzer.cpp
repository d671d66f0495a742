// brevdict build --from tsv over an arbitrary source, compressed when the first byte has bit 0
// (gzip) or bit 1 (dictzip in chunks of 1 + 7 * (FIRST >> 2) bytes) set; whatever builds must
// pass brevdict check.
#include "FuzzSupport.h"

using namespace brev;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView source(data + 1, qsizetype(size - 1));
    const uint8_t flags = data[0];
    const QString path = fuzz::FreshDir(QStringLiteral("in")) + QStringLiteral("/cards.tsv");
    if (flags & 2)
        fuzz::WriteFile(path, fuzz::Dictzip(source, 1 + 7 * (flags >> 2)));
    else
        fuzz::WriteFile(path, flags & 1 ? QByteArrayView(fuzz::Gzip(source)) : source);
    fuzz::BuildAndCheck(QStringLiteral("tsv"), { path });
    return 0;
}
