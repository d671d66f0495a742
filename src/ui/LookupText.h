#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace brev::ui {

// The longest selection, in UTF-16 code units after trimming, that a double-click looks up.
inline constexpr qsizetype MaxLookupLength = 130;

// The text without its leading and trailing code units up to U+0020 (blanks and control
// characters); what lies inside is left alone. Unlike QString::trimmed, a no-break space or
// another Unicode space above U+0020 stays.
QStringView TrimBlanksAndControls(QStringView text);

// What a double-click lookup searches for, given the view's selection: the trimmed selection, or
// nothing when it is empty or longer than MaxLookupLength.
std::optional<QString> WordToLookUp(QStringView selection);

}  // namespace brev::ui
