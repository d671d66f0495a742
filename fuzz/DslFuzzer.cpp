// brevdict build --from dsl over an arbitrary source, as .dsl.dz when the first byte is odd;
// whatever builds must pass brevdict check.
#include "FuzzSupport.h"

using namespace brev;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView source(data + 1, qsizetype(size - 1));
    const bool compressed = data[0] & 1;
    const QString path = fuzz::FreshDir(QStringLiteral("in"))
        + (compressed ? QStringLiteral("/dict.dsl.dz") : QStringLiteral("/dict.dsl"));
    fuzz::WriteFile(path, compressed ? QByteArrayView(fuzz::Gzip(source)) : source);
    fuzz::BuildAndCheck(QStringLiteral("dsl"), { path });
    return 0;
}
