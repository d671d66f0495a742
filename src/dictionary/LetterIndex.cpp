/*
 * Keeps a range of entries for each key letter and converts the whole set to and from its file
 * form. Include fills the ranges while an index is built, and a search picks its range through
 * KeyPosition and SlotOfKey, the same steps Include uses, so the two agree on the slot.
 */
#include "LetterIndex.h"

#include "Search.h"

#include <QtEndian>

namespace brev {

LetterIndex LetterIndex::Empty()
{
    LetterIndex index;
    // A default range is {0, 0}, which names entry 0; First must be -1 for a slot to count as
    // empty.
    for (int s = 0; s < SlotCount; ++s)
        index.Slot(s) = { -1, -1 };
    return index;
}

LetterRange& LetterIndex::Slot(int slot)
{
    return const_cast<LetterRange&>(std::as_const(*this).Slot(slot));
}

const LetterRange& LetterIndex::Slot(int slot) const
{
    Q_ASSERT(slot >= 0 && slot < SlotCount);
    if (slot < FirstLatinSlot)
        return OtherRange;
    // Slot 26 is LatinRanges[25], Z; slot 27 is CyrillicRanges[0].
    if (slot < FirstCyrillicSlot)
        return LatinRanges[size_t(slot - FirstLatinSlot)];
    return CyrillicRanges[size_t(slot - FirstCyrillicSlot)];
}

QString LetterIndex::SlotName(int slot)
{
    if (slot < FirstLatinSlot)
        return QStringLiteral("other");
    if (slot < FirstCyrillicSlot)
        return QString(QChar(char16_t(u'A' + slot - FirstLatinSlot)));
    return QString(QChar(char16_t(0x0410 + slot - FirstCyrillicSlot)));
}

int LetterIndex::SlotOfKey(QChar key)
{
    const QChar folded = FoldLatinAccent(key);
    if (IsLatinCapital(folded))
        return FirstLatinSlot + (folded.unicode() - u'A');
    if (IsCyrillicCapital(key))
        return FirstCyrillicSlot + (key.unicode() - 0x0410);
    return OtherSlot;
}

qsizetype LetterIndex::KeyPosition(QStringView t)
{
    // "-Т" gives 1, but "-" alone and "-5" give 0. t[0] is read unchecked, so the text must not be
    // empty.
    return (t[0] == u'-' || t[0] == u'\'') && t.size() > 1 && (IsCyrillicCapital(t[1]) || IsLatinCapital(t[1])) ? 1 : 0;
}

void LetterIndex::Include(QStringView normalised, qint32 entry)
{
    if (normalised.isEmpty())
        return;
    // The one-character prefix scans the slot of the first character; every longer prefix scans
    // the slot of the key character.
    for (int slot : { SlotOfKey(normalised[0]), SlotFor(normalised) }) {
        // For "-ТО" the slots are 0 and 45 (27 + 0x0422 - 0x0410). When both are the same slot,
        // the second pass changes nothing.
        LetterRange& r = Slot(slot);
        if (r.First == -1)
            r.First = entry;
        // Last is overwritten, not compared, so entries must come in ascending order: 3 then 8
        // gives {3, 8}, but a later 5 would cut off 8.
        r.Last = entry;
    }
}

LetterIndex LetterIndex::FromBytes(QByteArrayView bytes)
{
    const auto field = [&](qint64 offset) -> qint32 {
        // A field counts only if all 4 bytes are there: from 10 bytes, slot 0 is read whole and
        // slot 1 becomes {0, 0}.
        return offset + 4 <= bytes.size() ? qFromLittleEndian<qint32>(bytes.data() + offset) : 0;
    };
    LetterIndex index;
    for (int s = 0; s < SlotCount; ++s)
        index.Slot(s) = { field(qint64(8) * s), field(qint64(8) * s + 4) };
    return index;
}

QByteArray LetterIndex::ToBytes() const
{
    QByteArray bytes(FileSize, '\0');
    for (int s = 0; s < SlotCount; ++s) {
        // Slot s takes bytes 8s to 8s + 7, as FromBytes expects: slot 1 has First at 8 and Last at
        // 12.
        char* at = bytes.data() + qsizetype(8) * s;
        qToLittleEndian<qint32>(Slot(s).First, at);
        qToLittleEndian<qint32>(Slot(s).Last, at + 4);
    }
    return bytes;
}

} // namespace brev
