// brevdict build --from stardict over arbitrary files. Input: FLAGS BYTE, then .ifo --8<-- .idx
// --8<-- .dict [--8<-- .syn]; flag 1 stores the .idx and the .syn gzip-compressed (.idx.gz,
// .syn.gz), flag 2 the .dict as .dict.dz (gzip), flag 4 as dictzip in chunks of 1 + 7 * (FLAGS
// >> 4) bytes, flag 8 takes the part as the .dict.dz file itself. Whatever builds must pass
// brevdict check.
#include "FuzzSupport.h"

using namespace brev;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::vector<QByteArrayView> parts = fuzz::SplitParts(QByteArrayView(data + 1, qsizetype(size - 1)), 4);
    if (parts.size() < 3)
        return 0;
    const QString base = fuzz::FreshDir(QStringLiteral("in")) + QStringLiteral("/dict");
    fuzz::WriteFile(base + QStringLiteral(".ifo"), parts[0]);
    if (flags & 1)
        fuzz::WriteFile(base + QStringLiteral(".idx.gz"), fuzz::Gzip(parts[1]));
    else
        fuzz::WriteFile(base + QStringLiteral(".idx"), parts[1]);
    if (flags & 8)
        fuzz::WriteFile(base + QStringLiteral(".dict.dz"), parts[2]);
    else if (flags & 4)
        fuzz::WriteFile(base + QStringLiteral(".dict.dz"), fuzz::Dictzip(parts[2], 1 + 7 * (flags >> 4)));
    else if (flags & 2)
        fuzz::WriteFile(base + QStringLiteral(".dict.dz"), fuzz::Gzip(parts[2]));
    else
        fuzz::WriteFile(base + QStringLiteral(".dict"), parts[2]);
    if (parts.size() > 3) {
        if (flags & 1)
            fuzz::WriteFile(base + QStringLiteral(".syn.gz"), fuzz::Gzip(parts[3]));
        else
            fuzz::WriteFile(base + QStringLiteral(".syn"), parts[3]);
    }
    fuzz::BuildAndCheck(QStringLiteral("stardict"), { base + QStringLiteral(".ifo") });
    return 0;
}
