// brevdict build --from dsl over an arbitrary source, as .dsl.dz when the first byte has bit 0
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
    const bool compressed = flags & 3;
    const QString path = fuzz::FreshDir(QStringLiteral("in"))
        + (compressed ? QStringLiteral("/dict.dsl.dz") : QStringLiteral("/dict.dsl"));
    if (flags & 2)
        fuzz::WriteFile(path, fuzz::Dictzip(source, 1 + 7 * (flags >> 2)));
    else
        fuzz::WriteFile(path, compressed ? QByteArrayView(fuzz::Gzip(source)) : source);
    fuzz::BuildAndCheck(QStringLiteral("dsl"), { path });
    return 0;
}
