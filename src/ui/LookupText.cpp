/*
 * Turns selected text into a search word, returned as its own copy of the trimmed characters.
 */
#include "LookupText.h"

#include "dictionary/Search.h"

namespace brev::ui {

std::optional<QString> WordToLookUp(QStringView selection)
{
    const QStringView word = brev::TrimControl(selection);
    if (word.isEmpty() || word.size() > MaxLookupLength)
        return std::nullopt;
    return word.toString();
}

} // namespace brev::ui
