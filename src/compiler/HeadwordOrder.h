#pragma once

#include <QStringView>

namespace brev {

// The order of the word list, on stored headwords:
//  1. by the range of the longer prefixes: Cyrillic А..Я, then Latin A..Z (À, É and Ö with A, E
//     and O), then everything else;
//  2. then code unit by code unit, with À, É and Ö directly after A, E and O, the superscript
//     digits in the order of their values (¹ ² ³ with ⁰ and ⁴…⁹ at U+2070…), and a leading
//     hyphen or apostrophe before a letter not counted (so -ТО comes right after ТО), a shorter
//     headword before the longer one it begins;
//  3. then a headword without a leading mark before one with a hyphen, before one with an
//     apostrophe.
// Equal headwords keep their input order (the caller sorts stably).
bool HeadwordLess(QStringView a, QStringView b);

// The parts of the order that depend on one headword alone, worked out once per entry.
struct OrderKey {
    quint8 block; // 0..31 Cyrillic, 32..57 Latin, 58 other
    quint8 mark; // 0 none, 1 hyphen, 2 apostrophe
};
OrderKey OrderKeyOf(QStringView headword);
// Negative, zero or positive as a sorts before, with or after b.
int OrderCompare(QStringView a, OrderKey ka, QStringView b, OrderKey kb);
// Numbers whose order agrees with OrderLess wherever two of them differ: the block and the
// weights of the first three compared code units, then of the next three. Equal numbers decide
// nothing.
quint64 OrderPrefixOf(QStringView headword, OrderKey key, int part = 0);
bool OrderLess(QStringView a, OrderKey ka, QStringView b, OrderKey kb);

} // namespace brev
