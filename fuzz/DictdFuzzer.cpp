// brevdict build --from dictd over arbitrary files. Input: FLAGS BYTE, then .index --8<-- .dict;
// flag 1 stores the .dict as .dict.dz (gzip), flag 2 as dictzip in chunks of 1 + 7 * (FLAGS >> 4)
// bytes, flag 4 takes the part as the .dict.dz file itself (a damaged or odd dictzip header).
// Whatever builds must pass brevdict check.
#include "FuzzSupport.h"

using namespace brev;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::vector<QByteArrayView> parts = fuzz::SplitParts(QByteArrayView(data + 1, qsizetype(size - 1)), 2);
    if (parts.size() < 2)
        return 0;
    const QString base = fuzz::FreshDir(QStringLiteral("in")) + QStringLiteral("/dict");
    fuzz::WriteFile(base + QStringLiteral(".index"), parts[0]);
    if (flags & 4)
        fuzz::WriteFile(base + QStringLiteral(".dict.dz"), parts[1]);
    else if (flags & 2)
        fuzz::WriteFile(base + QStringLiteral(".dict.dz"), fuzz::Dictzip(parts[1], 1 + 7 * (flags >> 4)));
    else if (flags & 1)
        fuzz::WriteFile(base + QStringLiteral(".dict.dz"), fuzz::Gzip(parts[1]));
    else
        fuzz::WriteFile(base + QStringLiteral(".dict"), parts[1]);
    fuzz::BuildAndCheck(QStringLiteral("dictd"), { base + QStringLiteral(".index") });
    return 0;
}
