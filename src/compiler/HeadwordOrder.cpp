#include "HeadwordOrder.h"

#include "dictionary/LetterIndex.h"

namespace brev {

namespace {

// Cyrillic letters first, then Latin, then the rest.
int BlockRank(int slot)
{
    if (slot >= LetterIndex::FirstCyrillicSlot)
        return slot - LetterIndex::FirstCyrillicSlot;
    if (slot >= LetterIndex::FirstLatinSlot)
        return 32 + slot - LetterIndex::FirstLatinSlot;
    return 58;
}

// Every code unit keeps its place, except that À, É and Ö follow A, E and O directly, and the
// superscript digits ¹, ² and ³ join ⁰ and ⁴…⁹ (U+2070…U+2079) in the order of their values, so
// that homonyms come in their order: ЕСТЬ¹ before ЕСТЬ².
quint32 Weight(char16_t c)
{
    switch (c) {
    case 0x00B9:
        return 0x2071 * 4u + 1; // right after ⁱ, which holds U+2071
    case 0x00B2:
        return 0x2072 * 4u;
    case 0x00B3:
        return 0x2073 * 4u;
    case 0x00C0:
        return u'A' * 4u + 1;
    case 0x00C9:
        return u'E' * 4u + 1;
    case 0x00D6:
        return u'O' * 4u + 1;
    default:
        return c * 4u;
    }
}

} // namespace

OrderKey OrderKeyOf(QStringView h)
{
    // A headword led by a hyphen or an apostrophe before a letter goes with that letter.
    const qsizetype p = LetterIndex::KeyPosition(h);
    return { quint8(BlockRank(LetterIndex::SlotOfKey(h[p]))), quint8(p == 0 ? 0 : h[0] == u'-' ? 1 : 2) };
}

quint64 OrderPrefixOf(QStringView h, OrderKey key, int part)
{
    const QStringView body = key.mark ? h.sliced(1) : h;
    quint64 prefix = part == 0 ? key.block : 0;
    // Weights take 18 bits; a missing unit weighs 0, less than any unit a headword may hold.
    for (qsizetype i = qsizetype(3) * part; i < qsizetype(3) * part + 3; ++i)
        prefix = (prefix << 18) | (i < body.size() ? Weight(body[i].unicode()) : 0);
    return prefix;
}

bool OrderLess(QStringView a, OrderKey ka, QStringView b, OrderKey kb)
{
    return OrderCompare(a, ka, b, kb) < 0;
}

int OrderCompare(QStringView a, OrderKey ka, QStringView b, OrderKey kb)
{
    if (ka.block != kb.block)
        return ka.block < kb.block ? -1 : 1;
    const QStringView ba = ka.mark ? a.sliced(1) : a;
    const QStringView bb = kb.mark ? b.sliced(1) : b;
    const qsizetype n = qMin(ba.size(), bb.size());
    const char16_t* pa = ba.utf16();
    const char16_t* pb = bb.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] != pb[i])
            return Weight(pa[i]) < Weight(pb[i]) ? -1 : 1;
    }
    if (ba.size() != bb.size())
        return ba.size() < bb.size() ? -1 : 1;
    return int(ka.mark) - int(kb.mark);
}

bool HeadwordLess(QStringView a, QStringView b)
{
    return OrderLess(a, OrderKeyOf(a), b, OrderKeyOf(b));
}

} // namespace brev
