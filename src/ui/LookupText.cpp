#include "LookupText.h"

namespace brev::ui {

QStringView TrimBlanksAndControls(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<QString> WordToLookUp(QStringView selection)
{
    const QStringView word = TrimBlanksAndControls(selection);
    if (word.isEmpty() || word.size() > MaxLookupLength)
        return std::nullopt;
    return word.toString();
}

}  // namespace brev::ui
