// The groups of a report run while its rows are built: at each grouping level one group per key, made
// by the first row that reaches it. Group rows are linked below their parent at once and object rows
// below their innermost group, so that every row takes its depth once; the groups are put in key order
// when all rows are there.
#pragma once

#include "report/Exporter.h"
#include "zk/util/Zkstr.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace exporter {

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

struct Exporter::GroupNode {
    xls::Row* row = nullptr;
    std::unordered_map<xls::Value, std::unique_ptr<GroupNode>, KeyHash, SameKey> children;
    std::vector<xls::Row*> rows; // the object rows placed below the row, in order
};

struct Exporter::Grouping {
    GroupNode root;
    // By depth: the colours and borders of group rows.
    struct Theme {
        uint32_t fill = xls::NoColor, font = 0;
        std::array<xls::Border, 4> borders;
    };
    std::vector<Theme> themes;
};

} // namespace exporter
