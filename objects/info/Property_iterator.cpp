/*
 * Reads one object's records from Pelorin into a buffer kept between loads and moves a position
 * over them. After load, first must be called to reach a value record, then next until atEnd.
 */
#include "objects/info/Property_iterator.h"

#include "objects/info/Count_query.h"
#include "plugin/frame/Host_api.h"

#include <algorithm>
#include <climits>

namespace property {

FastIterator::FastIterator(int32_t pluginId) : records(InitialRecords), pluginId(pluginId) {}

void FastIterator::load(uint64_t id) {
    objectId = id;
    int32_t size = int32_t(std::min<size_t>(records.size(), INT32_MAX));
    int32_t filled = get_object_properties(pluginId, id, 0, records.empty() ? nullptr : records.data(), size);
    // A full buffer looks the same as one cut short: with 1000 places, 999 records are complete,
    // but 1000 lead to a count and a second read. An empty buffer has size 0 and so comes here
    // too.
    if (filled >= size) {
        // The buffer may have been too small: ask for the whole count and read again.
        int32_t total = get_object_properties(pluginId, id, 0, nullptr, 0);
        records.assign(size_t(total > 0 ? total : 0), viewer::PropertySetData{});
        size = int32_t(records.size());
        filled = records.empty() ? 0 : get_object_properties(pluginId, id, 0, records.data(), size);
    }
    show(records.data(), std::clamp(filled, 0, size));
}

void FastIterator::show(const viewer::PropertySetData* shown, int32_t shownCount) {
    walked = shown;
    count = shown ? std::max(shownCount, 0) : 0;
    position = 0;
    standOnFirstRecord();
}

void FastIterator::standOnFirstRecord() {
    currentSet = count != 0 && walked[0].kind == viewer::PropertySetRecord ? walked[0].name : nullptr;
}

void FastIterator::first() {
    position = 0;
    standOnFirstRecord();
    // next steps before it looks, so it may be called here only when record 0 is no value record;
    // otherwise that value would be skipped.
    if (position < count && walked[0].kind != viewer::PropertyRecord)
        next();
}

objects::Value FastIterator::value() const {
    objects::Value value;
    const viewer::PropertySetData& r = record();
    objects::Value::assign(value, r.valueKind, r.numberValue, r.textValue);
    return value;
}

} // namespace property

namespace material {

void Iterator::load(uint64_t id) {
    objectId = id;
    objects::readList(records, [&](viewer::Material3* buffer, int32_t capacity) {
        return get_object_materials3(pluginId, id, buffer, capacity);
    });
    position = 0;
}

} // namespace material
