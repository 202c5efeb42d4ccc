// A step of a report run: the groups and the row tree. At each grouping level there is one group per
// key, made by the first row that reaches it. Group rows are linked below their parent at once and object
// rows below their innermost group, so that every row takes its depth once; the groups are put in key
// order when all rows are there. Then one walk counts, aggregates and numbers the rows, into the group
// rows or summary rows, with the theme's colours and spacing rows.
#pragma once

#include "report/engine/Report_values.h"
#include "report/model/Exporter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace exporter {

class Groups {
public:
    Groups(Exporter& report, const CellValues& values);
    ~Groups();
    Groups(const Groups&) = delete;
    Groups& operator=(const Groups&) = delete;

    void startGroups(std::vector<uint32_t> groupingColumns);
    // Places an object row in its groups, making those it is the first to reach.
    void placeRow(xls::Row* row);
    // The sheet's storage of the group rows that placing makes: the thread that places rows owns it.
    void placeIn(size_t storage) { storage_ = storage; }
    // Puts the groups in key order and folds duplicate rows when the report is distinct.
    void arrangeGroups();
    // Counts, aggregates and numbers the rows below the root in one walk, and colours the root row and
    // its summary row. The numbers and the summary rows go to the sheet's storages from `firstStorage`
    // on, one per thread of the walk: storages where no rows were built, whose rows of an earlier run
    // the walk would otherwise destroy first.
    void finishRows(size_t firstStorage = 0);
    // Forgets the groups; the rows stay in the sheet.
    void clear();

private:
    struct GroupNode;
    // By depth: the colours and borders of group rows.
    struct Theme {
        uint32_t fill = xls::NoColor, font = 0;
        std::array<xls::Border, 4> borders;
    };

    void arrangeGroup(GroupNode& node, size_t level);
    void copyKey(xls::Value& target, const xls::Value& key);

    Exporter& report;
    const CellValues& values;
    std::vector<uint32_t> groupingColumns;
    std::unique_ptr<GroupNode> root;
    std::vector<Theme> themes;
    std::vector<uint32_t> summedAsPlaced; // the aggregated columns, when summed as rows are placed
    size_t storage_ = 0;
};

// A new row of the report's sheet, with a cell for each column, expanded, in the sheet's storage of
// the building thread.
xls::Row* newRow(Exporter& report, size_t storage = 0);

} // namespace exporter
