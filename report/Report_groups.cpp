// The row tree of a report: groups by the grouping columns with their theme colours, spacing rows,
// counts, aggregates in group rows or summary rows, and outline numbers.
#include "report/Grouping.h"
#include "zk/util/Zkstr.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace exporter {

namespace {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

// Five themes by eight levels, lightest first.
constexpr uint32_t themes[5][8] = {
    {rgb(255, 255, 255), rgb(235, 241, 222), rgb(216, 228, 188), rgb(196, 215, 155), rgb(164, 187, 117),
     rgb(118, 147, 60), rgb(79, 98, 40), rgb(51, 68, 15)},
    {rgb(255, 255, 255), rgb(220, 230, 241), rgb(184, 204, 228), rgb(149, 179, 215), rgb(106, 141, 184),
     rgb(54, 96, 146), rgb(36, 64, 98), rgb(13, 37, 66)},
    {rgb(255, 255, 255), rgb(242, 220, 219), rgb(230, 184, 183), rgb(218, 150, 148), rgb(187, 107, 105),
     rgb(150, 54, 52), rgb(99, 37, 35), rgb(59, 12, 10)},
    {rgb(255, 255, 255), rgb(253, 233, 217), rgb(252, 213, 180), rgb(250, 191, 143), rgb(239, 153, 83),
     rgb(226, 107, 10), rgb(151, 71, 6), rgb(104, 47, 0)},
    {rgb(255, 255, 255), rgb(218, 238, 243), rgb(183, 222, 232), rgb(146, 205, 220), rgb(102, 173, 190),
     rgb(49, 134, 155), rgb(33, 89, 103), rgb(9, 55, 66)},
};

constexpr uint32_t summaryColor = rgb(197, 217, 241);
constexpr uint32_t white = 0xFFFFFF;

using Borders = std::array<xls::Border, 4>;

void setGroupRowTheme(xls::Row& row, uint32_t font, uint32_t fill, const Borders& borders) {
    auto paint = [&](xls::Cell& cell) {
        cell.themeFont = font;
        cell.themeFill = fill;
        std::copy(borders.begin(), borders.end(), cell.borders);
    };
    paint(row.label);
    paint(row.count);
    for (xls::Cell& cell : row.cells)
        paint(cell);
}

void setRowTheme(xls::Row& row, uint32_t fill, const Borders& borders) {
    auto paint = [&](xls::Cell& cell) {
        cell.themeFill = fill;
        std::copy(borders.begin(), borders.end(), cell.borders);
    };
    paint(row.label);
    row.count.themeFont = row.label.themeFont;
    paint(row.count);
    for (xls::Cell& cell : row.cells)
        paint(cell);
}

// A number in the cell adds to the sum; a text or boolean turns the cell red and is reported.
bool addToAggregate(xls::Row& row, size_t column, double& sum) {
    xls::Cell& cell = row.cells[column];
    switch (cell.value.kind) {
    case xls::Value::Number:
        sum += cell.value.number;
        return false;
    case xls::Value::Text:
    case xls::Value::Boolean:
        cell.red = true;
        return true;
    default:
        return false;
    }
}

void setSum(xls::Cell& cell, double sum) {
    cell.value.kind = xls::Value::Number;
    cell.value.text.clear();
    cell.value.number = sum;
}

// Rows lie far apart in memory: a walk asks for the next row while it works on the present one.
void prefetchRow(const xls::Row* row) {
    if (!row)
        return;
    const char* start = reinterpret_cast<const char*>(row);
    for (size_t line = 0; line < 4; ++line)
        __builtin_prefetch(start + line * 64);
}

// An object row some rows ahead of a walk: its links, number and count, and the cells summed, which a
// sheet places right after their row.
void prefetchLeaf(const xls::Row* row, const std::vector<uint32_t>& summed) {
    if (!row)
        return;
    prefetchRow(row);
    const char* cells = reinterpret_cast<const char*>(row + 1);
    for (uint32_t column : summed)
        __builtin_prefetch(cells + column * sizeof(xls::Cell));
}

bool isExtraRow(const xls::Row& parent, const xls::Row* child) {
    return child == parent.summaryRow || child == parent.spacingRow;
}

} // namespace

uint32_t Exporter::themeColor(int32_t level) const {
    if (Theme < 0 || Theme > 4)
        return xls::NoColor;
    if (level < 0 || level >= 8)
        level = 0;
    return themes[Theme][level];
}

uint32_t Exporter::themeFontColor(int32_t level) {
    return level >= 5 && level <= 7 ? white : 0;
}

void Exporter::startGroups() {
    grouping = std::make_unique<Grouping>();
    grouping->root.row = &sheet.root;
    size_t levels = groupingColumns.size();
    grouping->themes.resize(levels + 1);
    for (size_t depth = 1; depth <= levels; ++depth) {
        Grouping::Theme& theme = grouping->themes[depth];
        theme.fill = themeColor(int32_t(depth));
        theme.font = themeFontColor(int32_t(depth));
        theme.borders[0] = theme.borders[2] = theme.borders[3] =
            xls::Border{1, themeColor(int32_t(depth) + 1)};
        theme.borders[1] = xls::Border{2, themeColor(int32_t(depth) + 2)};
    }
}

void Exporter::placeRow(xls::Row* row) {
    GroupNode* node = &grouping->root;
    size_t levels = groupingColumns.size();
    for (size_t level = 0; level < levels; ++level) {
        const xls::Value& key = row->cells[groupingColumns[level]].value;
        auto found = node->children.find(key);
        if (found == node->children.end()) {
            auto group = std::make_unique<GroupNode>();
            group->row = newRow();
            const Grouping::Theme& theme = grouping->themes[levels - level];
            setGroupRowTheme(*group->row, theme.font, theme.fill, theme.borders);
            for (size_t j = 0; j <= level; ++j) {
                xls::Cell& cell = group->row->cells[groupingColumns[j]];
                cell.value = row->cells[groupingColumns[j]].value;
                cell.bold = true;
            }
            node->row->append_child(group->row);
            found = node->children.emplace(key, std::move(group)).first;
        }
        node = found->second.get();
    }
    node->row->append_child(row);
    node->rows.push_back(row);
}

void Exporter::arrangeGroups() {
    if (grouping)
        arrangeGroup(grouping->root, 0);
}

// Groups follow their key order; rows keep the order in which they came. Spacing rows close the
// innermost groups, and the outer ones when summaries stand below.
void Exporter::arrangeGroup(GroupNode& node, size_t level) {
    xls::Row& parent = *node.row;
    if (level < groupingColumns.size()) {
        uint32_t keyColumn = groupingColumns[level];
        parent.stable_sort_children(
            [keyColumn](const Smp_Node* a, const Smp_Node* b) {
                return static_cast<const xls::Row*>(a)->cells[keyColumn].value <
                       static_cast<const xls::Row*>(b)->cells[keyColumn].value;
            },
            false);
        for (auto& [key, group] : node.children)
            arrangeGroup(*group, level + 1);
        if (ExtraSpacing && !SummaryOnTop && !parent.spacingRow)
            parent.spacingRow = static_cast<xls::Row*>(parent.append_child(newRow()));
        return;
    }
    if (Distinct)
        foldDuplicateRows(parent);
    if (ExtraSpacing && !parent.spacingRow)
        parent.spacingRow = static_cast<xls::Row*>(parent.append_child(newRow()));
}

void Exporter::finishRows() {
    RowWalk walk;
    walk.count = true;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].Aggregation)
            walk.summed.push_back(uint32_t(i));
    walk.onTop = SummaryOnTop;
    // Unless duplicates were folded, the object rows below a group are the rows placed in it, in order:
    // a list that the walk can read ahead in.
    if (grouping && !Distinct) {
        std::vector<const GroupNode*> nodes{&grouping->root};
        while (!nodes.empty()) {
            const GroupNode* node = nodes.back();
            nodes.pop_back();
            if (!node->rows.empty())
                walk.rowsBelow.emplace(node->row, &node->rows);
            for (const auto& [key, child] : node->children)
                nodes.push_back(child.get());
        }
    }
    std::vector<bool> met(walk.summed.size());
    UnicodeString label;
    walkRows(sheet.root, label, walk, met);
    Borders none;
    setRowTheme(sheet.root, SummaryOnTop ? summaryColor : white, none);
    if (sheet.root.summaryRow)
        setRowTheme(*sheet.root.summaryRow, SummaryOnTop ? white : summaryColor, none);
}

int32_t Exporter::numberRows(xls::Row& row, const UnicodeString& prefix) {
    UnicodeString label = prefix;
    std::vector<bool> met;
    return walkRows(row, label, RowWalk{}, met);
}

// Numbers the row and those below it (the summary and spacing rows have no number): each child's number
// is appended to the one label buffer and taken off again. As the walk asks, it also counts the objects
// below each row (a holder of duplicates counts itself) and sums the aggregated columns, into the row
// or into its summary row; a text or boolean met turns the sum red. Answers the row's count, 1 for an
// object row.
int32_t Exporter::walkRows(xls::Row& row, UnicodeString& label, const RowWalk& walk, std::vector<bool>& met) {
    row.label.value.kind = xls::Value::Text;
    sheet.placeText(row.label.value.text, label);
    row.label.value.number = 0;
    size_t length = label.size();
    if (!label.empty())
        label.push_back(u'.');
    size_t stem = label.size();
    size_t n = walk.summed.size();
    std::vector<double> sums(n, 0.0);
    std::fill(met.begin(), met.end(), false);
    std::vector<bool> childMet(n);
    int32_t count = 0, k = 0;
    char digits[12];
    auto below = walk.rowsBelow.find(&row);
    const std::vector<xls::Row*>* ahead = below == walk.rowsBelow.end() ? nullptr : below->second;
    for (xls::Row* child = row.firstChildRow(); child; child = child->nextRow()) {
        if (ahead)
            prefetchLeaf(size_t(k) + 8 < ahead->size() ? (*ahead)[size_t(k) + 8] : nullptr, walk.summed);
        else
            prefetchRow(child->nextRow());
        if (isExtraRow(row, child))
            continue;
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, ++k);
        label.append(digits, end);
        if (!child->firstChildRow()) {
            child->label.value.kind = xls::Value::Text;
            sheet.placeText(child->label.value.text, label);
            child->label.value.number = 0;
            count += 1;
            if (walk.count && child->childrenHidden())
                setSum(child->count, 1); // a holder without duplicates counts itself
            for (size_t c = 0; c < n; ++c)
                met[c] = addToAggregate(*child, walk.summed[c], sums[c]) || met[c];
        } else {
            // Every child group is aggregated, also after a text was met in an earlier one.
            count += walkRows(*child, label, walk, childMet);
            xls::Row* source = walk.onTop || !child->summaryRow ? child : child->summaryRow;
            for (size_t c = 0; c < n; ++c) {
                met[c] = childMet[c] || met[c];
                met[c] = addToAggregate(*source, walk.summed[c], sums[c]) || met[c];
            }
        }
        label.resize(stem);
    }
    label.resize(length);
    if (row.childrenHidden()) {
        count += 1;
        for (size_t c = 0; c < n; ++c) {
            met[c] = addToAggregate(row, walk.summed[c], sums[c]) || met[c];
            setSum(row.cells[walk.summed[c]], sums[c]);
        }
    }
    if (n != 0)
        putAggregates(row, walk, sums, met);
    if (count == 0)
        return 1;
    if (walk.count)
        setSum(row.count, count);
    return count;
}

void Exporter::putAggregates(xls::Row& row, const RowWalk& walk, const std::vector<double>& sums,
                             const std::vector<bool>& met) {
    xls::Row* target = &row;
    if (!walk.onTop) {
        if (!row.summaryRow) {
            xls::Row* summary = newRow();
            if (row.spacingRow)
                row.spacingRow->insert_before(summary);
            else
                row.append_child(summary);
            row.summaryRow = summary;
        }
        target = row.summaryRow;
    }
    for (size_t c = 0; c < walk.summed.size(); ++c) {
        xls::Cell& own = row.cells[walk.summed[c]];
        xls::Cell& cell = target->cells[walk.summed[c]];
        setSum(cell, sums[c]);
        cell.themeFill = own.themeFill;
        if (met[c])
            cell.red = true;
        else
            cell.themeFont = own.themeFont;
        if (!walk.onTop) {
            std::copy(std::begin(own.borders), std::end(own.borders), cell.borders);
            cell.borders[3] = own.borders[1];
            cell.borders[1] = own.borders[0];
        }
    }
}

} // namespace exporter
