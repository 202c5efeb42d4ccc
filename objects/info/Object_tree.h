// A copy of Pelorin's object tree in which every node carries one payload (a rule colour), walked
// breadth first when rule colours are handed down from parents to children.
#pragma once

#include "objects/info/Count_query.h"
#include "plugin/frame/Host_api.h"
#include "rules/model/Predicate.h"

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace cpp {

template <class Payload> class ObjectTree {
public:
    struct Node {
        uint64_t id = 0;
        Node* parent = nullptr;
        Node* firstChild = nullptr;
        Node* nextSibling = nullptr;
        Payload color{};
    };

    // Breadth first from a node: the node, its children in Pelorin's order, then theirs level by level.
    class BFS_iterator {
    public:
        explicit BFS_iterator(Node* start) : root(start) {
            if (start)
                queue.push_back(start);
        }
        Node* current() const { return queue.front(); }
        bool atEnd() const { return queue.empty(); }
        void advance() {
            Node* node = queue.front();
            if (node->firstChild)
                queue.push_back(node->firstChild);
            // Each entry walks one chain of siblings; the root has none to walk.
            if (node == root || !node->nextSibling)
                queue.pop_front();
            else
                queue.front() = node->nextSibling;
        }

        Node* root;
        std::deque<Node*> queue;
    };

    // Reads the whole tree below the model's root. An object that Pelorin lists a second time (under a
    // second parent, or above itself) keeps its first place, so the build always ends.
    explicit ObjectTree(int32_t pluginId) {
        rootId = get_all_objects_id(pluginId);
        Node& root = nodeOf(rootId);
        std::vector<Node*> stack{&root};
        std::vector<uint64_t> children;
        while (!stack.empty()) {
            Node* node = stack.back();
            stack.pop_back();
            objects::readList(children, [&](uint64_t* buffer, int32_t capacity) {
                return get_childs(pluginId, node->id, buffer, capacity);
            });
            Node* previous = nullptr;
            for (uint64_t childId : children) {
                Node& child = nodeOf(childId);
                if (&child == &root || child.parent)
                    continue;
                child.parent = node;
                (previous ? previous->nextSibling : node->firstChild) = &child;
                previous = &child;
                stack.push_back(&child);
            }
        }
    }

    Node* find(uint64_t id) {
        auto found = nodes.find(id);
        return found == nodes.end() ? nullptr : &found->second;
    }
    Node* root() { return find(rootId); }

    std::map<uint64_t, Node> nodes;
    uint64_t rootId = 0;

private:
    Node& nodeOf(uint64_t id) {
        auto [entry, added] = nodes.try_emplace(id);
        if (added)
            entry->second.id = id;
        return entry->second;
    }
};

} // namespace cpp

// The colour of the last colour rule that is active, has a colour and accepts the object; no colour,
// with WithChildren set, when none does.
predicate::Color pickRuleColor(uint64_t objectId, const predicate::Multi& rules);
