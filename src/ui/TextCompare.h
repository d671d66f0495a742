#pragma once

#include <QStringView>

namespace brev::ui {

// Equality of two texts apart from case, under the user's locale (QLocale()): a collator that
// ignores case and nothing else, so accents and other marks still count. Used where the list's
// selection decides whether to keep the search text, and where the history finds a repeat.
// GUI thread only: the collator is kept between calls.
bool SameTextIgnoringCase(QStringView a, QStringView b);

} // namespace brev::ui
