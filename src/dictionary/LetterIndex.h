#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

#include <array>

namespace brev {

// First and Last word-list index of the headwords with one key letter; First == -1: none.
struct LetterRange {
    qint32 First = 0;
    qint32 Last = 0;

    friend bool operator==(const LetterRange&, const LetterRange&) = default;
};

// The letter index: for each key letter of a search text, the range of word-list entries a search
// scans. It has 59 slots, numbered in the order the letter index file holds them: 0 for every
// other key (OtherRange), 1..26 for A..Z (LatinRanges), 27..58 for U+0410..U+042F, А..Я without
// Ё (CyrillicRanges). The file holds each slot as First then Last, 32-bit little-endian: 472 bytes.
struct LetterIndex {
    LetterRange OtherRange;
    std::array<LetterRange, 26> LatinRanges; // A .. Z
    std::array<LetterRange, 32> CyrillicRanges; // U+0410 .. U+042F

    static constexpr int OtherSlot = 0;
    static constexpr int FirstLatinSlot = 1;
    static constexpr int FirstCyrillicSlot = FirstLatinSlot + 26;
    static constexpr int SlotCount = FirstCyrillicSlot + 32;
    static constexpr qint64 FileSize = qint64(8) * SlotCount;

    // Every range empty: {-1, -1}.
    static LetterIndex Empty();

    LetterRange& Slot(int slot);
    const LetterRange& Slot(int slot) const;
    // "other", "A".."Z", "А".."Я".
    static QString SlotName(int slot);

    // The slot of a key character: À, É and Ö count as A, E and O; a Cyrillic capital А..Я has
    // its own slot; everything else goes to the other slot.
    static int SlotOfKey(QChar key);
    // Where the key character of a normalised, non-empty text lies: 1 when the text begins with
    // a hyphen or an apostrophe followed by A..Z or А..Я (an accented letter there does not
    // count), else 0.
    static qsizetype KeyPosition(QStringView normalised);
    // The slot a search for a normalised, non-empty text scans.
    static int SlotFor(QStringView normalised) { return SlotOfKey(normalised[KeyPosition(normalised)]); }

    // Widens the ranges so that every non-empty prefix of the normalised headword finds the entry
    // or an earlier one. Two slots can be involved: "-" alone is searched in the other slot,
    // "-Т" and longer in the slot of Т.
    void Include(QStringView normalised, qint32 entry);

    // The record as the file holds it in its first FileSize bytes; fields the bytes do not
    // reach, when there are fewer, read as 0.
    static LetterIndex FromBytes(QByteArrayView bytes);
    QByteArray ToBytes() const;
};

} // namespace brev
