#pragma once

#include "WordGrid.h"

#include <utility>

namespace brev::ui {

// Detaches a grid's selection notification for as long as it lives, so the row moves the program
// makes for itself (scrolling the rows around a target into view) show no article; the
// notification it found comes back when the scope ends, also when a move throws.
class SelectCellDetached {
public:
    explicit SelectCellDetached(WordGrid& grid)
        : grid_(grid)
        , saved_(std::exchange(grid.OnSelectCell, nullptr))
    {
    }
    ~SelectCellDetached() { grid_.OnSelectCell = std::move(saved_); }

    SelectCellDetached(const SelectCellDetached&) = delete;
    SelectCellDetached& operator=(const SelectCellDetached&) = delete;

private:
    WordGrid& grid_;
    decltype(WordGrid::OnSelectCell) saved_;
};

} // namespace brev::ui
