#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace brev {

// The text with its stress marks taken out: every combining mark but the breve of й and the
// diaeresis of ё, also where a letter carries it precomposed (ѐ, ѝ), and every ASCII apostrophe
// that follows a Cyrillic vowel (сло'во). Everything else stays as it is.
QString WithoutStressMarks(QStringView text);

// The text with its apostrophes and hyphens spelled the other way, for a dictionary that spells a
// headword with typographic ones (aujourd’hui, book‐keeper) while the reader types ASCII, or the
// reverse: first every ’ ‘ ʼ as ' and every ‐ ‑ – — as -, then every ' as ’ and - as ‐, then
// only the apostrophes, then only the hyphens. Spellings equal to the text or to an earlier one
// are left out; a text without either gives none.
QStringList TypographicVariants(QStringView text);

// True when the text holds at least one Cyrillic letter.
bool HasCyrillicLetter(QStringView text);

// What the same keys give on the Russian ЙЦУКЕН layout, for text typed while the US layout was
// still active: q → й, [ → х, ; → ж, ' → э, , → б, . → ю, ` → ё, and their Shift forms. Other
// characters (digits, blanks, Cyrillic) stay as they are.
QString OnRussianLayout(QStringView text);

} // namespace brev
