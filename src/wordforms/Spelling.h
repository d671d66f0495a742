#pragma once

#include <QString>
#include <QStringView>

namespace brev {

// The text with its stress marks taken out: every combining mark but the breve of й and the
// diaeresis of ё, also where a letter carries it precomposed (ѐ, ѝ), and every ASCII apostrophe
// that follows a Cyrillic vowel (сло'во). Everything else stays as it is.
QString WithoutStressMarks(QStringView text);

// True when the text holds at least one Cyrillic letter.
bool HasCyrillicLetter(QStringView text);

// What the same keys give on the Russian ЙЦУКЕН layout, for text typed while the US layout was
// still active: q → й, [ → х, ; → ж, ' → э, , → б, . → ю, ` → ё, and their Shift forms. Other
// characters (digits, blanks, Cyrillic) stay as they are.
QString OnRussianLayout(QStringView text);

} // namespace brev
