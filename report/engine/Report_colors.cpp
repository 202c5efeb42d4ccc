/*
 * Works out the user colours of a report: object colours from rules and the model's tree, cell
 * colours from gradients. The object colours are collected once into a map by id, and rows then
 * only look themselves up. Both ways end in COLORREF words, and a gradient's fill also gets a
 * matching font.
 */
#include "report/engine/Report_colors.h"

#include "objects/info/Object_info.h"
#include "objects/info/Object_tree.h"

namespace exporter {

// In a COLORREF red is the lowest byte. Pure red, 0x0000FF, gives 0.299 and so a white font;
// yellow, 0x00FFFF, gives 0.886 and a black one.
uint32_t readableFont(uint32_t fill) {
    double brightness =
        (0.299 * (fill & 0xFF) + 0.587 * ((fill >> 8) & 0xFF) + 0.114 * ((fill >> 16) & 0xFF)) / 255;
    return brightness > 0.5 ? 0 : 0xFFFFFF;
}

void colorObjectTree(const predicate::Multi& rules, const std::function<void(uint64_t objectId)>& onEveryNode,
                     const std::function<void(uint64_t objectId, const predicate::Color&)>& onColoured) {
    using Tree = cpp::ObjectTree<predicate::Color>;
    Tree tree(objects::info().pluginId);
    for (Tree::BFS_iterator it(tree.root()); !it.atEnd(); it.advance()) {
        Tree::Node* node = it.current();
        if (onEveryNode)
            onEveryNode(node->id);
        node->color = pickRuleColor(node->id, rules);
    }
    for (Tree::BFS_iterator it(tree.root()); !it.atEnd(); it.advance()) {
        Tree::Node* node = it.current();
        if (node->color.colour == predicate::NoColor) {
            // An ancestor coloured for itself alone is passed over. WithChildren is copied along
            // with the colour, so deeper nodes already stop at this one instead of climbing
            // further.
            for (Tree::Node* up = node->parent; up; up = up->parent)
                if (up->color.WithChildren) {
                    node->color.colour = up->color.colour;
                    node->color.WithChildren = up->color.WithChildren;
                    break;
                }
        }
        if (node->color.colour != predicate::NoColor && onColoured)
            onColoured(node->id, node->color);
    }
}

void RowColors::collectObjectColors(const predicate::Selector& selector) {
    // Cleared before the early return, so that colours of an earlier collection can't survive.
    colorsById.clear();
    // Without a rule that can give a colour no object has one, and the model's tree need not be read.
    bool anyColour = false;
    for (const auto& rule : selector.include.children)
        anyColour = anyColour || (rule->color.colour != predicate::NoColor && rule->isActive(false));
    if (!anyColour)
        return;
    colorObjectTree(selector.include, {},
                    [this](uint64_t id, const predicate::Color& colour) { colorsById.set(id, colour); });
}

// An object without a colour leaves the row's objectColor as it was.
void RowColors::applyObjectColor(xls::Row& row, uint64_t objectId) const {
    if (const predicate::Color* found = colorsById.find(objectId))
        row.objectColor = color::colorRefOf(found->colour);
}

void RowColors::applyGradientColor(xls::Row& row, size_t column, const predicate::Gradient& gradient) {
    xls::Cell& cell = row.cells[column];
    predicate::ColorWord colour = predicate::NoColor;
    switch (cell.value.kind) {
    case xls::Value::Text:
        colour = gradient.colorOfText(cell.value.text);
        break;
    case xls::Value::Number:
        colour = gradient.colorOfNumber(cell.value.number);
        break;
    case xls::Value::Boolean:
        colour = gradient.colorOfBool(cell.value.number != 0);
        break;
    default:
        break;
    }
    if (color::isColor(colour))
        cell.userFill = color::colorRefOf(colour);
    // Also runs when the gradient gave nothing, so a fill set earlier gets a readable font too.
    if (cell.userFill != xls::NoColor)
        cell.userFont = readableFont(cell.userFill);
}

} // namespace exporter
