#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace brev::ui {

// The longest word, in UTF-16 code units, that a lookup of the selection takes from it.
inline constexpr qsizetype MaxSelectionWordLength = 64;

// The first word-like run of text: letters, digits and combining marks (a stress mark), joined by
// single hyphens or apostrophes, cut to MaxSelectionWordLength; nothing when text has none.
std::optional<QString> FirstWord(QStringView text);

enum class SelectionSource { Primary, Clipboard };

// The text of the selection: X11's PRIMARY through Qt; on Wayland the primary selection through
// wl-paste when the compositor offers one, else the clipboard. Empty when nothing is there.
QString ReadSelectionText(SelectionSource source);

} // namespace brev::ui
