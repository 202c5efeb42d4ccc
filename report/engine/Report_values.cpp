#include "report/engine/Report_values.h"

#include "objects/info/Object_info.h"
#include "plugin/frame/Host_api.h"
#include "report/engine/Report_colors.h"
#include "zk/util/Zkstr.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace exporter {

namespace {

double rounded(double x) {
    return round_to_decimals(x, 6);
}

UnicodeString numberText(double x) {
    xls::Value v;
    v.kind = xls::Value::Number;
    v.number = x;
    return v.displayText();
}

// The factor of a column for a number that Pelorin gives in the unit `given`.
double unitFactor(const Column& column, std::string_view given) {
    return column.unit.TagMultiplier != 1.0 && column.unit.OriginalName == given ? column.unit.TagMultiplier
                                                                                 : 1.0;
}

void setText(xls::Value& value, xls::CellText text) {
    value.kind = xls::Value::Text;
    value.text = std::move(text);
    value.number = 0;
}

// Through the pool when given, which shares the text or places it.
template <class Text> void setText(xls::Value& value, Text text, xls::TextPool* pool) {
    value.kind = xls::Value::Text;
    value.number = 0;
    if (pool)
        pool->set(value.text, text);
    else
        value.text = xls::CellText(text);
}

// The present value's text, "; " and the new text. Most joined texts fit on the stack, and the present
// text is read from the value while the joined one is formed.
void join(xls::Value& value, std::u16string_view text, xls::TextPool* pool) {
    UnicodeString shown = value.kind == xls::Value::Text ? UnicodeString() : value.displayText();
    std::u16string_view present =
        value.kind == xls::Value::Text ? value.text.view() : std::u16string_view(shown);
    size_t length = present.size() + 2 + text.size();
    char16_t local[512];
    std::u16string large;
    char16_t* joined = local;
    if (length > std::size(local)) {
        large.resize(length);
        joined = large.data();
    }
    std::copy(present.begin(), present.end(), joined);
    std::copy_n(u"; ", 2, joined + present.size());
    std::copy(text.begin(), text.end(), joined + present.size() + 2);
    setText(value, std::u16string_view(joined, length), pool);
}

// A further text that Pelorin gives, ended by a zero, to a cell that shows a text: measured at once, a
// block at a time, since a long text (a description) would otherwise be gone through a unit at a time
// to compare it and again to copy it.
void joinHostText(xls::Value& value, const char16_t* text, xls::TextPool& pool) {
    std::u16string_view given = xls::zeroEnded(text);
    if (given != value.text.view())
        join(value, given, &pool);
}

void setNumber(xls::Value& value, double number) {
    value.kind = xls::Value::Number;
    value.text.clear();
    value.number = number;
}

constexpr std::u16string_view checkMark = u"\u2714";

// Whether two cells show the same value, as the distinct test compares them.
bool sameValue(const xls::Value& a, const xls::Value& b) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case xls::Value::Text:
        return a.text == b.text;
    case xls::Value::Number:
        return rounded(a.number) == rounded(b.number);
    case xls::Value::Boolean:
        return (a.number != 0) == (b.number != 0);
    default:
        return true;
    }
}

} // namespace

void Exporter::accumulateText(xls::Value& value, std::u16string_view text, xls::TextPool* pool) {
    if (value.kind == xls::Value::Empty)
        setText(value, text, pool);
    else if (value.kind != xls::Value::Text || value.text != text)
        join(value, text, pool);
}

void Exporter::accumulateNumber(xls::Value& value, double number, xls::TextPool* pool) {
    if (value.kind == xls::Value::Empty) {
        setNumber(value, number);
    } else if (value.kind != xls::Value::Number || rounded(value.number) != rounded(number)) {
        join(value, numberText(number), pool);
    }
}

void Exporter::accumulateBool(xls::Value& value, bool b, xls::TextPool* pool) {
    if (value.kind == xls::Value::Empty) {
        value.kind = xls::Value::Boolean;
        value.text.clear();
        value.number = b ? 1 : 0;
    } else if (value.kind != xls::Value::Boolean || (value.number != 0) != b) {
        join(value, b ? u"yes" : u"no", pool);
    }
}

void CellValues::startTexts(xls::Sheet& sheet, size_t storage) {
    pools.assign(report.columns.size(), xls::TextPool(&sheet.textStorage(storage)));
    units.assign(report.columns.size(), UnitSeen{});
}

const CellValues::UnitSeen& CellValues::unitOf(uint32_t number, const char* unit) {
    UnitSeen& seen = units[number];
    if (seen.address != unit) {
        const Column& column = report.columns[number];
        std::string_view given = unit ? unit : "";
        seen = {unit, given.empty() ? 1.0 : unitFactor(column, given),
                !given.empty() && column.unit.OriginalName != given};
    }
    return seen;
}

void CellValues::fillPropertyCells(std::span<const PropertyAnswer> answers, xls::Row& row) {
    if (!columnMap.hasPropertyColumns())
        return;
    const char16_t* setName = u""; // of the values before the first set
    for (const PropertyAnswer& answer : answers) {
        if (answer.kind == viewer::PropertySetRecord) {
            setName = answer.name ? answer.name : u"";
            continue;
        }
        // Only records that some column may show were passed on, so the name's memory, which is
        // Pelorin's, is read once a run at most.
        if (answer.kind != viewer::PropertyRecord)
            continue;
        auto [first, last] = columnMap.propertyColumnsNamed(answer.name ? answer.name : u"");
        for (uint32_t position = first; position != last; ++position) {
            uint32_t number = columnMap.propertyColumn(position).number;
            const Column& column = report.columns[number];
            if (!column.Set.empty() && column.Set != std::u16string_view(setName))
                continue;
            xls::Value& value = row.cells[number].value;
            xls::TextPool& texts = pools[number];
            const UnitSeen& unit = unitOf(number, answer.unit);
            switch (answer.valueKind) {
            case viewer::ValueText: {
                const char16_t* text = answer.text ? answer.text : u"";
                // A first value is found by its address; a further one is joined.
                if (value.kind == xls::Value::Empty)
                    setText(value, text, &texts);
                else if (value.kind == xls::Value::Text)
                    joinHostText(value, text, texts);
                else
                    Exporter::accumulateText(value, text, &texts);
                break;
            }
            case viewer::ValueReal:
            case viewer::ValueInteger:
                Exporter::accumulateNumber(value, answer.number * unit.factor, &texts);
                break;
            case viewer::ValueBoolean:
                Exporter::accumulateBool(value, answer.number != 0, &texts);
                break;
            default:
                continue;
            }
            // A value in another unit than the column's is shown with its unit; without a unit text
            // there is nothing to add.
            if (unit.shown) {
                std::string_view given = answer.unit;
                setText(value, value.displayText() + u" " + UnicodeString(given.begin(), given.end()),
                        &texts);
            }
            if (column.gradient.hasColors())
                RowColors::applyGradientColor(row, number, column.gradient);
        }
    }
}

void CellValues::fillHostCells(xls::Row& row, classification::Iterator& classifications) {
    uint64_t id = row.objectId;
    int32_t pluginId = objects::info().pluginId;
    bool haveVolume = false;
    double volume = 0;
    for (uint32_t number : columnMap.otherColumns()) {
        const Column& column = report.columns[number];
        xls::Cell& cell = row.cells[number];
        switch (column.Type) {
        case Column::VolumeColumn:
            if (!haveVolume) {
                volume = first_geometry(pluginId, id) ? get_volume(pluginId, id) : 0.0;
                haveVolume = true;
            }
            setNumber(cell.value, volume * unitFactor(column, "m3"));
            break;
        case Column::ObjectLinkColumn: {
            setText(cell.value, xls::CellText(objectLinkText(id)));
            cell.objectLink = true;
            break;
        }
        default:
            continue; // the materials column is filled with the rows
        }
        if (column.gradient.hasColors())
            RowColors::applyGradientColor(row, number, column.gradient);
    }
    if (!columnMap.classificationColumns().empty())
        fillClassificationCells(classifications, row, id);
}

UnicodeString CellValues::objectLinkText(uint64_t id) const {
    return objects::info().identifierText(id);
}

void CellValues::fillClassificationCells(classification::Iterator& it, xls::Row& row, uint64_t id) {
    for (it.first(id); !it.atEnd(); it.next()) {
        const viewer::ClassificationReference* reference = it.reference();
        const viewer::Classification* holder = it.classification();
        if (!reference || !holder)
            continue;
        auto [begin, end] =
            columnMap.classificationColumns().equal_range(classification::classificationCaption(*holder));
        if (begin == end)
            continue;
        UnicodeString text = classification::referenceText(*reference);
        for (auto entry = begin; entry != end; ++entry) {
            Exporter::accumulateText(row.cells[entry->second].value, text, &pools[entry->second]);
            const Column& column = report.columns[entry->second];
            if (column.gradient.hasColors())
                RowColors::applyGradientColor(row, entry->second, column.gradient);
        }
    }
}

void CellValues::fillMaterialCells(xls::Row& row, std::span<const MaterialAnswer> layers) {
    const xls::Value* materials = nullptr; // of the first materials column, which the others copy
    for (uint32_t number : columnMap.otherColumns()) {
        const Column& column = report.columns[number];
        if (column.Type != Column::MaterialsColumn)
            continue;
        xls::Value& value = row.cells[number].value;
        if (materials) {
            setText(value, materials->text);
        } else {
            // The materials' names joined; an object's few layers are mostly named alike elsewhere.
            names.clear();
            for (const MaterialAnswer& layer : layers)
                names.push_back(layer.name ? layer.name : u"");
            value.kind = xls::Value::Text;
            value.number = 0;
            pools[number].setJoined(value.text, names, u"; ");
            materials = &value;
        }
        if (column.gradient.hasColors())
            RowColors::applyGradientColor(row, number, column.gradient);
    }
    // A layer's name is Pelorin's memory: read only where a named material column wants it.
    if (!columnMap.materialColumns().empty()) {
        for (const MaterialAnswer& layer : layers) {
            auto [begin, end] =
                columnMap.materialColumns().equal_range(std::u16string_view(layer.name ? layer.name : u""));
            for (auto entry = begin; entry != end; ++entry) {
                const Column& column = report.columns[entry->second];
                xls::Cell& cell = row.cells[entry->second];
                if (layer.thickness != 0) {
                    double amount = layer.thickness * unitFactor(column, "m");
                    if (cell.value.kind == xls::Value::Number)
                        setNumber(cell.value, cell.value.number + amount); // layers of one material add up
                    else
                        Exporter::accumulateNumber(cell.value, amount, &pools[entry->second]);
                } else if (cell.value.kind == xls::Value::Empty) {
                    // Present without a thickness; a thickness already summed stays as it is.
                    setText(cell.value, checkMark, &pools[entry->second]);
                    cell.alignment = xls::Cell::Centre;
                }
                if (column.gradient.hasColors())
                    RowColors::applyGradientColor(row, entry->second, column.gradient);
            }
        }
    }
    if (layers.empty())
        return;
    for (uint32_t number : columnMap.layerColumns()) {
        const Column& column = report.columns[number];
        if (column.Index < 0 || size_t(column.Index) >= layers.size())
            continue;
        const MaterialAnswer& layer = layers[size_t(column.Index)];
        xls::Cell& cell = row.cells[number];
        if (column.Type == Column::LayerColumn)
            setText(cell.value, layer.name ? layer.name : u"", &pools[number]);
        else if (layer.thickness != 0)
            Exporter::accumulateNumber(cell.value, layer.thickness * unitFactor(column, "m"), &pools[number]);
        if (column.gradient.hasColors())
            RowColors::applyGradientColor(row, number, column.gradient);
    }
}

// Distinct test

uint64_t CellValues::hashValue(const xls::Value& value, uint64_t hash) {
    switch (value.kind) {
    case xls::Value::Text:
        return hash_combine_wide_string(hash, value.text.data());
    case xls::Value::Number:
        return hash_combine_double(hash, rounded(value.number));
    case xls::Value::Boolean:
        return hash_combine_bool(hash, value.number != 0);
    default:
        return hash_combine_wide_string(hash, u" ");
    }
}

namespace {

bool takesPart(const Column& column) {
    return !column.Grouping && !(column.Aggregation && column.DontDistinct);
}

} // namespace

uint64_t CellValues::rowHash(const xls::Row& row) const {
    uint64_t hash = 1;
    for (size_t i = 0; i < report.columns.size(); ++i)
        if (takesPart(report.columns[i]))
            hash = hashValue(row.cells[i].value, hash);
    return hash;
}

void CellValues::foldDuplicateRows(xls::Row& group) const {
    auto sameRow = [this](const xls::Row& a, const xls::Row& b) {
        for (size_t i = 0; i < report.columns.size(); ++i)
            if (takesPart(report.columns[i]) && !sameValue(a.cells[i].value, b.cells[i].value))
                return false;
        return true;
    };
    // Rows of one hash can still differ: each hash keeps every holder made under it.
    std::unordered_map<uint64_t, std::vector<xls::Row*>> holders;
    xls::Row* row = group.firstChildRow();
    while (row) {
        xls::Row* next = row->nextRow();
        if (row != group.summaryRow && row != group.spacingRow) {
            std::vector<xls::Row*>& candidates = holders[rowHash(*row)];
            xls::Row* holder = nullptr;
            for (xls::Row* candidate : candidates)
                if (sameRow(*candidate, *row)) {
                    holder = candidate;
                    break;
                }
            if (holder) {
                row->unlink();
                holder->append_child(row);
            } else {
                row->set_children_hidden(true);
                candidates.push_back(row);
            }
        }
        row = next;
    }
}

} // namespace exporter
