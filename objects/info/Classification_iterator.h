// Walks the classification references of one object as a tree: classifications are the roots,
// references hang under their parents. The tree and its handle map are kept across objects, so a run
// over many objects asks Pelorin only about references it has not met before.
#pragma once

#include "platform/pelorin_api/Pelorin_api.h"
#include "platform/vcl/Ustring.h"
#include "zk/util/Smp_tree.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace classification {

template <class Data> class Node : public Smp_Node {
public:
    Data data{};
};

class Iterator {
public:
    struct ClassificationReferenceData {
        bool isClassification = false;
        int32_t present = 0; // 1: belongs to the object of the last first()
        union {
            viewer::ClassificationReference reference;
            viewer::Classification classification;
        };
    };
    using DataNode = Node<ClassificationReferenceData>;

    explicit Iterator(int32_t pluginId);
    ~Iterator();
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;

    // Builds the object's part of the tree and stands on its first node.
    void first(uint64_t objectId);
    void next();
    bool atEnd() const { return current == nullptr; }
    // The current reference; null on a classification node.
    const viewer::ClassificationReference* reference() const;
    // The classification above the current node; null before the first.
    const viewer::Classification* classification() const;

    int32_t pluginId = 0;
    uint64_t objectId = 0;
    DataNode* firstRoot = nullptr;
    DataNode* current = nullptr;
    DataNode* currentClassification = nullptr;
    std::unordered_map<uint32_t, DataNode*> byHandle;

private:
    void build();
    // Adds the reference with the chain of its parents; false when the chain ends in no classification.
    bool addChain(const viewer::ClassificationReference& record);
    void take();
    static void markPresent(DataNode* node);
};

// The reference's text as it is shown and compared: identification, a blank, name.
UnicodeString referenceText(const viewer::ClassificationReference& reference);
// A classification's caption: its name, and " - " with its edition when it has one.
UnicodeString classificationCaption(const viewer::Classification& classification);

// The iterator that the classification rules share, made on first use for the object-information
// cache's plug-in id; dropped at every model load so that the next use reads the new model.
Iterator& sharedIterator();
void dropSharedIterator();

} // namespace classification
