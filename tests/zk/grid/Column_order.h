// The column ids of a column grid in position order, as the user sees the columns.
#pragma once

#include "zk/grid/Zk_column_grid.h"

#include <vector>

inline std::vector<int> columnOrder(const ZK_column_grid& grid) {
    std::vector<int> ids;
    for (int p = 0; p < grid.ColCount(); ++p)
        ids.push_back(grid.get_col_id(p));
    return ids;
}
