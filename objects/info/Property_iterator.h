// Reading an object's properties and materials from Pelorin: the property iterator walks the value
// records of one object and keeps track of the set each belongs to; the material iterator holds one
// object's material layers.
#pragma once

#include "objects/values/Value.h"
#include "platform/pelorin_api/Pelorin_api.h"

#include <cstdint>
#include <vector>

namespace property {

// The texts and precision with which property values are shown.
struct ValueConverter {
    UnicodeString trueText = u"yes";
    UnicodeString falseText = u"no";
    int32_t precision = 6;
};

class FastIterator {
public:
    static constexpr int32_t InitialRecords = 1000;

    explicit FastIterator(int32_t pluginId = 0);

    // Reads the object's records (one call while they fit the buffer, else three) and stands on the
    // first record.
    void load(uint64_t objectId);
    // Walks records read before, held elsewhere, and stands on the first record.
    void show(const viewer::PropertySetData* shown, int32_t shownCount);
    // Stands on the first value record, or at the end.
    void first();
    // Inline: a walk calls it once per record.
    void next() {
        while (++position < count) {
            const viewer::PropertySetData& r = walked[position];
            if (r.kind == viewer::PropertySetRecord)
                currentSet = r.name;
            else if (r.kind == viewer::PropertyRecord)
                return;
        }
    }
    bool atEnd() const { return position >= count; }

    // The current value record; only when not at the end.
    const viewer::PropertySetData& record() const { return walked[position]; }
    const char16_t* setName() const { return currentSet; }
    const char16_t* propertyName() const { return record().name; }
    objects::Value value() const;

    ValueConverter converter;
    const char16_t* currentSet = nullptr;
    std::vector<viewer::PropertySetData> records;
    const viewer::PropertySetData* walked = nullptr; // the records loaded, or those shown
    int32_t count = 0;
    int32_t position = 0;
    int32_t pluginId = 0;
    uint64_t objectId = 0;

private:
    void standOnFirstRecord();
};

} // namespace property

namespace material {

class Iterator {
public:
    explicit Iterator(int32_t pluginId = 0) : pluginId(pluginId) {}

    // records becomes the object's material layers, in Pelorin's order.
    void load(uint64_t objectId);

    int32_t pluginId = 0;
    uint64_t objectId = 0;
    std::vector<viewer::Material3> records;
    int32_t position = 0;
};

} // namespace material
