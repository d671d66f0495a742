/*
 * Trims before measuring, so a 130-unit word with blanks around it is still accepted.
 */
#include "LookupText.h"

#include "dictionary/Search.h"

namespace brev {

std::optional<QString> WordToLookUp(QStringView selection)
{
    const QStringView word = TrimControl(selection);
    if (word.isEmpty() || word.size() > MaxLookupLength)
        return std::nullopt;
    return word.toString();
}

} // namespace brev
