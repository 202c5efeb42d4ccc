#include "report/engine/Report_groups.h"

#include "platform/vcl/Sysutils.h"
#include "platform/win/Win_processors.h"
#include "platform/win/Win_tasks.h"
#include "platform/win/Windows.h"
#include "zk/util/Zkstr.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace exporter {

namespace {

// Group keys: values that neither orders before the other. Texts are one key only when they are the
// same text, numbers when they show the same, booleans by their truth, and all empty values together.
struct KeyHash {
    size_t operator()(const xls::Value& v) const {
        switch (v.kind) {
        case xls::Value::Text:
            return v.text.hash() * 4 + 1;
        case xls::Value::Number:
            return std::isnan(v.number) ? 2
                                        : std::hash<double>()(round_to_decimals(v.number, 6) + 0.0) * 4 + 2;
        case xls::Value::Boolean:
            return v.number != 0 ? 7 : 3;
        default:
            return 0;
        }
    }
};

struct SameKey {
    bool operator()(const xls::Value& a, const xls::Value& b) const { return a.sameKey(b); }
};

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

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
        PreFetchCacheLine(PF_TEMPORAL_LEVEL_1, start + line * 64);
}

// An object row some rows ahead of a walk: its links, number and count, and the cells summed, which a
// sheet places right after their row.
void prefetchLeaf(const xls::Row* row, const std::vector<uint32_t>& summed) {
    if (!row)
        return;
    prefetchRow(row);
    const char* cells = reinterpret_cast<const char*>(row + 1);
    for (uint32_t column : summed)
        PreFetchCacheLine(PF_TEMPORAL_LEVEL_1, cells + column * sizeof(xls::Cell));
}

bool isExtraRow(const xls::Row& parent, const xls::Row* child) {
    return child == parent.summaryRow || child == parent.spacingRow;
}

// The columns whose cells a group sums over its rows.
std::vector<uint32_t> summedColumns(const Exporter& report) {
    std::vector<uint32_t> summed;
    for (size_t i = 0; i < report.columns.size(); ++i)
        if (report.columns[i].Aggregation)
            summed.push_back(uint32_t(i));
    return summed;
}

} // namespace

// The object rows placed below a group row, in order, and, when they could be summed as they came, the
// sums of the aggregated columns over them and whether a text or boolean was met in each.
struct PlacedRows {
    std::vector<xls::Row*> rows;
    std::vector<double> sums;
    std::vector<bool> met;
};

namespace {

// How a walk over the rows goes: whether it counts, which columns it sums, where the sums go, and the
// object rows below a row, in their order, where a list of them is at hand.
struct RowWalk {
    bool count = false;
    std::vector<uint32_t> summed;
    bool onTop = true;
    std::unordered_map<const xls::Row*, const PlacedRows*> rowsBelow;
};

// A group walked ahead on a thread of its own: its count and whether a text or boolean was met in each
// summed column.
struct WalkedGroup {
    int32_t count = 0;
    std::vector<bool> met;
};
using WalkedGroups = std::unordered_map<const xls::Row*, WalkedGroup>;

void putAggregates(Exporter& report, xls::Row& row, const RowWalk& walk, const std::vector<double>& sums,
                   const std::vector<bool>& met, size_t storage) {
    xls::Row* target = &row;
    if (!walk.onTop) {
        if (!row.summaryRow) {
            xls::Row* summary = newRow(report, storage);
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

// Numbers the row and those below it (the summary and spacing rows have no number): each child's number
// is appended to the one label buffer and taken off again. As the walk asks, it also counts the objects
// below each row (a holder of duplicates counts itself) and sums the aggregated columns, into the row
// or into its summary row; a text or boolean met turns the sum red. Answers the row's count, 1 for an
// object row.
// Rows and texts made go to the sheet's storage `storage`; the groups in `walked` were walked ahead.
int32_t walkRows(Exporter& report, xls::Row& row, UnicodeString& label, const RowWalk& walk,
                 std::vector<bool>& met, size_t storage = 0, const WalkedGroups* walked = nullptr) {
    std::pmr::memory_resource& texts = report.sheet.textStorage(storage);
    row.label.value.kind = xls::Value::Text;
    row.label.value.text.placeIn(texts, label);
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
    const PlacedRows* placed = below == walk.rowsBelow.end() ? nullptr : below->second;
    const std::vector<xls::Row*>* ahead = placed ? &placed->rows : nullptr;
    // Summed while they were placed: the object rows' cells need not be read again.
    bool summedAlready = placed && n != 0 && placed->sums.size() == n;
    static const std::vector<uint32_t> noColumns;
    const std::vector<uint32_t>& readAhead = summedAlready ? noColumns : walk.summed;
    for (xls::Row* child = row.firstChildRow(); child; child = child->nextRow()) {
        if (ahead)
            prefetchLeaf(size_t(k) + 24 < ahead->size() ? (*ahead)[size_t(k) + 24] : nullptr, readAhead);
        else
            prefetchRow(child->nextRow());
        if (isExtraRow(row, child))
            continue;
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, ++k);
        label.append(digits, end);
        if (!child->firstChildRow()) {
            child->label.value.kind = xls::Value::Text;
            child->label.value.text.placeIn(texts, label);
            child->label.value.number = 0;
            count += 1;
            if (walk.count && child->childrenHidden())
                setSum(child->count, 1); // a holder without duplicates counts itself
            if (!summedAlready)
                for (size_t c = 0; c < n; ++c)
                    met[c] = addToAggregate(*child, walk.summed[c], sums[c]) || met[c];
        } else {
            // Every child group is aggregated, also after a text was met in an earlier one.
            auto ahead = walked ? walked->find(child) : WalkedGroups::const_iterator();
            if (walked && ahead != walked->end()) {
                count += ahead->second.count;
                childMet = ahead->second.met;
            } else {
                count += walkRows(report, *child, label, walk, childMet, storage, walked);
            }
            xls::Row* source = walk.onTop || !child->summaryRow ? child : child->summaryRow;
            for (size_t c = 0; c < n; ++c) {
                met[c] = childMet[c] || met[c];
                met[c] = addToAggregate(*source, walk.summed[c], sums[c]) || met[c];
            }
        }
        label.resize(stem);
    }
    label.resize(length);
    if (summedAlready) {
        // Only object rows lie below a group whose rows were summed as they came, in the same order.
        sums = placed->sums;
        met = placed->met;
    }
    if (row.childrenHidden()) {
        count += 1;
        for (size_t c = 0; c < n; ++c) {
            met[c] = addToAggregate(row, walk.summed[c], sums[c]) || met[c];
            setSum(row.cells[walk.summed[c]], sums[c]);
        }
    }
    if (n != 0)
        putAggregates(report, row, walk, sums, met, storage);
    if (count == 0)
        return 1;
    if (walk.count)
        setSum(row.count, count);
    return count;
}

// Groups are walked at once, a thread to a group at a time, each thread with a storage of its own, from
// `firstStorage` on: the groups below the root, or those further down while there are too few to keep
// every thread busy until the end (a report grouped by material first has a handful of groups below the
// root, of very different sizes). The rows of one group are only its own; duplicates folded below an
// object row would have that row's sum set, which may drop a text shared with a row of another group, so a
// distinct report is walked on one thread.
WalkedGroups walkGroupsAhead(Exporter& report, const RowWalk& walk, size_t firstStorage) {
    WalkedGroups walked;
    if (report.Distinct)
        return walked;
    size_t usable = win::usableProcessors();
    if (usable < 2)
        return walked;
    // With their labels, numbered as walkRows numbers them.
    std::vector<std::pair<xls::Row*, UnicodeString>> groups{{&report.sheet.root, UnicodeString()}};
    while (groups.size() < 4 * usable) {
        bool deeper = false;
        std::vector<std::pair<xls::Row*, UnicodeString>> below;
        for (auto& [group, label] : groups) {
            bool split = false;
            int32_t k = 0;
            // The object rows of a group are not gone through: there are many, and none has rows below it.
            bool objectRows = walk.rowsBelow.contains(group);
            for (xls::Row* child = objectRows ? nullptr : group->firstChildRow(); child;
                 child = child->nextRow()) {
                if (isExtraRow(*group, child))
                    continue;
                ++k;
                if (child->firstChildRow()) {
                    UnicodeString number = IntToStr(k);
                    below.emplace_back(child, label.empty() ? number : label + u"." + number);
                    split = true;
                }
            }
            // The root is never walked ahead; a group of object rows only is walked whole.
            if (!split && group != &report.sheet.root)
                below.emplace_back(group, label);
            deeper = deeper || split;
        }
        if (!deeper)
            break;
        groups.swap(below);
    }
    // One group (or the root alone, when nothing is grouped) is walked as the rest.
    size_t threads = win::threadsFor(groups.size());
    if (threads < 2)
        return walked;
    report.sheet.useStorages(firstStorage + threads);
    for (const auto& [group, label] : groups)
        walked[group].met.resize(walk.summed.size());
    win::forEachTask(groups.size(), threads, [&](size_t i, size_t worker) {
        // The label grows and shrinks at every row: a copy of the thread's own, not beside another's.
        auto [group, label] = groups[i];
        WalkedGroup& result = walked.find(group)->second;
        result.count = walkRows(report, *group, label, walk, result.met, firstStorage + worker);
    });
    return walked;
}

} // namespace

struct Groups::GroupNode {
    xls::Row* row = nullptr;
    std::unordered_map<xls::Value, std::unique_ptr<GroupNode>, KeyHash, SameKey> children;
    PlacedRows placed;
};

Groups::Groups(Exporter& report, const CellValues& values) : report(report), values(values) {}

Groups::~Groups() = default;

void Groups::clear() {
    root.reset();
    themes.clear();
}

xls::Row* newRow(Exporter& report, size_t storage) {
    xls::Row* row = report.sheet.newRow(report.columns.size(), storage);
    row->set_expanded(true);
    return row;
}

void Groups::startGroups(std::vector<uint32_t> columns) {
    groupingColumns = std::move(columns);
    // The rows' sums are taken as they are placed, while their cells are at hand, unless duplicates are
    // to be folded or a summed cell is filled only after the rows are placed.
    summedAsPlaced = summedColumns(report);
    bool sumAsPlaced = !report.Distinct;
    for (uint32_t number : summedAsPlaced) {
        int32_t type = report.columns[number].Type;
        if (type == Column::VolumeColumn || type == Column::ObjectLinkColumn ||
            type == Column::ClassificationColumn)
            sumAsPlaced = false;
    }
    if (!sumAsPlaced)
        summedAsPlaced.clear();
    root = std::make_unique<GroupNode>();
    root->row = &report.sheet.root;
    size_t levels = groupingColumns.size();
    themes.assign(levels + 1, Theme{});
    for (size_t depth = 1; depth <= levels; ++depth) {
        Theme& theme = themes[depth];
        theme.fill = report.themeColor(int32_t(depth));
        theme.font = Exporter::themeFontColor(int32_t(depth));
        theme.borders[0] = theme.borders[2] = theme.borders[3] =
            xls::Border{1, report.themeColor(int32_t(depth) + 1)};
        theme.borders[1] = xls::Border{2, report.themeColor(int32_t(depth) + 2)};
    }
}

// The row's texts may belong to another thread's pool, whose counts of sharers only that thread
// changes: a group row takes the key's text as a text of its own.
void Groups::copyKey(xls::Value& target, const xls::Value& key) {
    target.kind = key.kind;
    target.number = key.number;
    if (key.kind == xls::Value::Text)
        target.text.placeIn(report.sheet.textStorage(storage_), key.text.view());
    else
        target.text.clear();
}

void Groups::placeRow(xls::Row* row) {
    GroupNode* node = root.get();
    size_t levels = groupingColumns.size();
    for (size_t level = 0; level < levels; ++level) {
        const xls::Value& key = row->cells[groupingColumns[level]].value;
        auto found = node->children.find(key);
        if (found == node->children.end()) {
            auto group = std::make_unique<GroupNode>();
            group->row = newRow(report, storage_);
            const Theme& theme = themes[levels - level];
            setGroupRowTheme(*group->row, theme.font, theme.fill, theme.borders);
            for (size_t j = 0; j <= level; ++j) {
                xls::Cell& cell = group->row->cells[groupingColumns[j]];
                copyKey(cell.value, row->cells[groupingColumns[j]].value);
                cell.bold = true;
            }
            node->row->append_child(group->row);
            const xls::Value& own = group->row->cells[groupingColumns[level]].value;
            found = node->children.emplace(own, std::move(group)).first;
        }
        node = found->second.get();
    }
    node->row->append_child(row);
    node->placed.rows.push_back(row);
    if (!summedAsPlaced.empty()) {
        PlacedRows& placed = node->placed;
        if (placed.sums.empty()) {
            placed.sums.assign(summedAsPlaced.size(), 0.0);
            placed.met.assign(summedAsPlaced.size(), false);
        }
        for (size_t c = 0; c < summedAsPlaced.size(); ++c)
            if (addToAggregate(*row, summedAsPlaced[c], placed.sums[c]))
                placed.met[c] = true;
    }
}

void Groups::arrangeGroups() {
    if (root)
        arrangeGroup(*root, 0);
}

// Groups follow their key order; rows keep the order in which they came. Spacing rows close the
// innermost groups, and the outer ones when summaries stand below.
void Groups::arrangeGroup(GroupNode& node, size_t level) {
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
        if (report.ExtraSpacing && !report.SummaryOnTop && !parent.spacingRow)
            parent.spacingRow = static_cast<xls::Row*>(parent.append_child(newRow(report)));
        return;
    }
    if (report.Distinct)
        values.foldDuplicateRows(parent);
    if (report.ExtraSpacing && !parent.spacingRow)
        parent.spacingRow = static_cast<xls::Row*>(parent.append_child(newRow(report)));
}

void Groups::finishRows(size_t firstStorage) {
    RowWalk walk;
    walk.count = true;
    walk.summed = summedColumns(report);
    walk.onTop = report.SummaryOnTop;
    // Unless duplicates were folded, the object rows below a group are the rows placed in it, in order:
    // a list that the walk can read ahead in.
    if (root && !report.Distinct) {
        std::vector<const GroupNode*> nodes{root.get()};
        while (!nodes.empty()) {
            const GroupNode* node = nodes.back();
            nodes.pop_back();
            if (!node->placed.rows.empty())
                walk.rowsBelow.emplace(node->row, &node->placed);
            for (const auto& [key, child] : node->children)
                nodes.push_back(child.get());
        }
    }
    std::vector<bool> met(walk.summed.size());
    UnicodeString label;
    report.sheet.useStorages(firstStorage + 1);
    WalkedGroups walked = walkGroupsAhead(report, walk, firstStorage);
    walkRows(report, report.sheet.root, label, walk, met, firstStorage, &walked);
    Borders none;
    setRowTheme(report.sheet.root, report.SummaryOnTop ? summaryColor : white, none);
    if (report.sheet.root.summaryRow)
        setRowTheme(*report.sheet.root.summaryRow, report.SummaryOnTop ? white : summaryColor, none);
}

int32_t Exporter::numberRows(xls::Row& row, const UnicodeString& prefix) {
    UnicodeString label = prefix;
    std::vector<bool> met;
    return walkRows(*this, row, label, RowWalk{}, met);
}

} // namespace exporter
