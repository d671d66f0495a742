#include "History.h"

#include "SearchBox.h"
#include "TextCompare.h"

namespace brev::ui {

void AddToHistory(SearchBox& box, const QString& headword)
{
    if (box.ItemCount() == 0) {
        box.AddItem(headword);
        return;
    }
    box.InsertItem(0, headword);
    for (qint32 k = 1; k < box.ItemCount(); ++k) {
        if (SameTextIgnoringCase(box.Item(k), headword)) {
            box.SetItemIndex(0);
            box.DeleteItem(k);
            box.CaretToEnd();
            return;
        }
    }
    if (box.ItemCount() > HistoryLimit)
        box.DeleteItem(HistoryLimit);
}

} // namespace brev::ui
