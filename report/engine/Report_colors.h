// A step of a report run: the user colours of its rows. Each object takes its colour from the colour
// rules, handed down the model's tree, and each cell from its column's gradient with a font that stays
// readable on it.
#pragma once

#include "report/engine/Id_map.h"
#include "report/model/Exporter.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace exporter {

// The font colour that reads on a fill (both COLORREF words): black on light fills, white on dark ones;
// exactly half bright counts as dark.
uint32_t readableFont(uint32_t fill);

// The colour of every object of the model from the colour rules, handed down the model's tree. Both
// walks are breadth first, so an ancestor's colour is final before its descendants look up: the first
// gives each node its own rule colour (and shows every node to onEveryNode), the second lets an
// uncoloured node take the colour of its nearest ancestor whose colour goes to its children, and shows
// each node that ends with a colour to onColoured.
void colorObjectTree(const predicate::Multi& rules, const std::function<void(uint64_t objectId)>& onEveryNode,
                     const std::function<void(uint64_t objectId, const predicate::Color&)>& onColoured);

class RowColors {
public:
    // The colours of the objects from the selector's include rules; none without a rule that can give one.
    void collectObjectColors(const predicate::Selector& selector);
    void applyObjectColor(xls::Row& row, uint64_t objectId) const;
    static void applyGradientColor(xls::Row& row, size_t column, const predicate::Gradient& gradient);

private:
    IdMap<predicate::Color> colorsById;
};

} // namespace exporter
