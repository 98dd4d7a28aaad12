// Centres each added view, at its own size, in the next cell of a grid: row by row, and on below the last row.
#pragma once

#include "gui/widgets/layout/ILayoutStrategy.h"

namespace Fendrel {

class GridLayoutStrategy final : public ILayoutStrategy {
public:
    /// Two by two cells.
    explicit GridLayoutStrategy(Kit::Container& owner);

    /// Divides the container's present size, and starts again at the first cell. Counts below 1 are taken as 1.
    void setGrid(int numColumns, int numRows);
    /// The gaps between the cells; to be set before the grid.
    void setSpacing(Kit::Point gaps) { spacing = gaps; }
    void setOrigin(Kit::Point topLeft) { origin = topLeft; }
    /// Of every cell.
    void setPadding(double left, double top, double right, double bottom) { padding = {left, top, right, bottom}; }

    void skipCell();
    Kit::Rect getCellRect(int cellColumn, int cellRow) const;

    void viewAdded(Kit::View& view) override;

private:
    Kit::Point cellSize;
    int columns = 1;
    int column = 0;
    int row = 0;
    Kit::Rect padding;
    Kit::Point spacing;
    Kit::Point origin;
};

} // namespace Fendrel
