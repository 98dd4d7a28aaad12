/*
 * A cursor walks over the cells from left to right and then down, and each added view is centred
 * in the cell under it. The cell size is fixed when the grid is set, so a later change of the
 * container's size doesn't alter it.
 */
#include "gui/widgets/layout/GridLayoutStrategy.h"

#include <cmath>

namespace Fendrel {

GridLayoutStrategy::GridLayoutStrategy(Kit::Container& owner) : ILayoutStrategy(owner) {
    setGrid(2, 2);
}

void GridLayoutStrategy::setGrid(int numColumns, int numRows) {
    const auto divide = [](double length, int count, double gap) {
        // For example, 210 pixels with 4 columns and gaps of 10 leave 180, which makes cells of
        // 45.
        return std::trunc((length - (count - 1) * gap) / count);
    };
    columns = std::max(numColumns, 1);
    cellSize = {divide(container.getWidth(), columns, spacing.x),
                divide(container.getHeight(), std::max(numRows, 1), spacing.y)};
    column = 0;
    row = 0;
}

void GridLayoutStrategy::skipCell() {
    if (++column < columns)
        return;
    column = 0;
    ++row;
}

Kit::Rect GridLayoutStrategy::getCellRect(int cellColumn, int cellRow) const {
    const Kit::Point pitch = cellSize + spacing;
    const Kit::Rect cell = Kit::Rect::at(origin + Kit::Point{pitch.x * cellColumn, pitch.y * cellRow}, cellSize);
    return {cell.left + padding.left, cell.top + padding.top, cell.right - padding.right, cell.bottom - padding.bottom};
}

void GridLayoutStrategy::viewAdded(Kit::View& view) {
    if (!isEnabled())
        return;
    applyRect(view, view.getBounds().centredIn(getCellRect(column, row)).rounded());
    skipCell();
}

} // namespace Fendrel
