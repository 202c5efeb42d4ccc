/*
 * Walks the classifications and references of one object as a forest whose roots are
 * classifications. first() has build() ask the host for the object's references and mark their
 * nodes present, climbing parent by parent to add unknown ones; next() then steps through present
 * nodes only. Nodes stay in byHandle from one object to the next, so a chain already known needs
 * no further host queries. The trees under firstRoot own the nodes, and byHandle only points at
 * them.
 */
#include "objects/info/Classification_iterator.h"

#include "objects/info/Count_query.h"
#include "objects/info/Object_info.h"
#include "plugin/frame/Host_api.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace classification {

namespace {

std::unique_ptr<Iterator> shared;

void clearRecord(Iterator::DataNode* node) {
    std::memset(&node->data.reference, 0,
                std::max(sizeof(viewer::ClassificationReference), sizeof(viewer::Classification)));
}

Iterator::DataNode* newNode() {
    auto* node = new Iterator::DataNode;
    node->data.present = 1;
    clearRecord(node);
    return node;
}

} // namespace

Iterator::Iterator(int32_t pluginId) : pluginId(pluginId) {}

Iterator::~Iterator() {
    while (firstRoot) {
        auto* following = static_cast<DataNode*>(firstRoot->next);
        delete firstRoot;
        firstRoot = following;
    }
}

void Iterator::first(uint64_t id) {
    objectId = id;
    currentClassification = nullptr;
    build();
    current = firstRoot;
    // The first root may be left from an earlier object and not be present now; next() then moves
    // on to a node that is.
    if (!current || current->data.present)
        take();
    else
        next();
}

void Iterator::next() {
    if (current) {
        do
            current = static_cast<DataNode*>(current->next_in_tree());
        while (current && !current->data.present);
    }
    take();
}

void Iterator::take() {
    // The classification stays current while the walk passes through its references, which relies
    // on a root being visited before its descendants.
    if (current && current->data.isClassification)
        currentClassification = current;
}

const viewer::ClassificationReference* Iterator::reference() const {
    // Null on a classification node too, so a null here does not mean the walk has ended.
    return current && !current->data.isClassification ? &current->data.reference : nullptr;
}

const viewer::Classification* Iterator::classification() const {
    return currentClassification ? &currentClassification->data.classification : nullptr;
}

void Iterator::markPresent(DataNode* node) {
    // A present node has only present ancestors, so the climb can stop at the first one.
    while (node && !node->data.present) {
        node->data.present = 1;
        node = static_cast<DataNode*>(node->parent);
    }
}

void Iterator::build() {
    for (auto& [handle, node] : byHandle)
        node->data.present = 0;
    std::vector<viewer::ClassificationReference> records;
    objects::readList(records, [&](viewer::ClassificationReference* buffer, int32_t capacity) {
        return get_object_classification_references(pluginId, objectId, buffer, capacity);
    });
    for (const viewer::ClassificationReference& record : records) {
        if (auto known = byHandle.find(record.handle); known != byHandle.end())
            markPresent(known->second);
        else
            addChain(record);
    }
}

bool Iterator::addChain(const viewer::ClassificationReference& record) {
    DataNode* child = newNode();
    child->data.reference = record;
    byHandle[record.handle] = child;
    std::vector<uint32_t> made{record.handle};
    auto dropChain = [&] {
        // Without this, byHandle would keep pointers to the nodes deleted below.
        for (uint32_t handle : made)
            byHandle.erase(handle);
        delete child; // the topmost node made here; it takes the chain below it along
        return false;
    };
    while (true) {
        uint32_t parentHandle = child->data.reference.parent;
        // With record 7 under 9 and 9 under 7, the climb makes 7 and 9, then finds 7 in its own
        // list and drops both.
        if (auto known = byHandle.find(parentHandle); known != byHandle.end()) {
            // A parent made in this climb means the chain runs in a circle and reaches no classification.
            if (std::find(made.begin(), made.end(), parentHandle) != made.end())
                return dropChain();
            known->second->append_child(child);
            markPresent(known->second);
            return true;
        }
        DataNode* parent = newNode();
        parent->append_child(child);
        byHandle[parentHandle] = parent;
        made.push_back(parentHandle);
        child = parent;
        if (get_classification_reference_data(pluginId, parentHandle, &parent->data.reference))
            continue;
        // The handle did not read as a reference, so anything the failed call left is zeroed
        // before it is tried as a classification.
        clearRecord(parent);
        if (get_classification_data(pluginId, parentHandle, &parent->data.classification)) {
            parent->data.isClassification = true;
            if (!firstRoot)
                firstRoot = parent;
            else
                firstRoot->append_sibling(parent);
            return true;
        }
        return dropChain();
    }
}

UnicodeString referenceText(const viewer::ClassificationReference& reference) {
    return UnicodeString(reference.identification) + u" " + UnicodeString(reference.name);
}

UnicodeString classificationCaption(const viewer::Classification& classification) {
    UnicodeString edition(classification.edition);
    UnicodeString caption(classification.name);
    return edition.empty() ? caption : caption + u" - " + edition;
}

Iterator& sharedIterator() {
    // The plugin id is read only on creation. After dropSharedIterator() the next call starts with
    // no known nodes, and an Iterator& obtained earlier dangles.
    if (!shared)
        shared = std::make_unique<Iterator>(objects::info().pluginId);
    return *shared;
}

void dropSharedIterator() {
    shared.reset();
}

} // namespace classification
