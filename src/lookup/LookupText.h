#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace brev {

// The longest selection, in UTF-16 code units after trimming, that a double-click looks up.
inline constexpr qsizetype MaxLookupLength = 130;

// What a double-click lookup searches for, given the view's selection: the selection without its
// leading and trailing code units up to U+0020 (a no-break space stays), or
// nothing when it is empty or longer than MaxLookupLength.
std::optional<QString> WordToLookUp(QStringView selection);

} // namespace brev
