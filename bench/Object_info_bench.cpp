// Object information over a host model of 100,000 objects with 20 properties each, shaped like a user's
// (a distinct number per object in most numeric properties, long and short texts, repeated and unique
// values): filling the store, walking every property with its typed value, and the distinct values of a
// property with a distinct number per object. Each against the bare host calls that it needs.
#include "objects/info/Object_info.h"
#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"

#include "bench/Bench_host.h"
#include "bench/Ratio_reporter.h"

namespace {

constexpr int Objects = 100000;
constexpr int PropertiesPerObject = 20;

struct Bench {
    Bench() {
        id = bench::startHost();
        objects::info().setPluginId(id);
        buffer.resize(1000);
    }
    // A model load: another model of the same shape, so that its numbers are new to the string pool; the
    // store forgets the previous model.
    void load() {
        pelorin::host().model.clear();
        bench::addObjects(pelorin::host().model, Objects, PropertiesPerObject, ++seed);
        objects::info().readModel();
    }
    void hostProperties() {
        for (uint64_t object : objects::info().allIds)
            benchmark::DoNotOptimize(get_object_properties(id, object, 0, buffer.data(), 1000));
    }
    int32_t id = 0;
    int seed = 0;
    std::vector<viewer::PropertySetData> buffer;
};

} // namespace

int main(int argc, char** argv) {
    Bench b;
    std::vector<uint64_t> ids;
    std::vector<viewer::ObjectInfo> records;
    property::FastIterator it(b.id);
    objects::Values answer;
    std::vector<bench::Comparison> comparisons = {
        {.name = "object information: fill 100,000 objects",
         .floorName = "get_all_objects + get_object_info",
         .setUp = [&] { b.load(); },
         .floor =
             [&] {
                 int32_t n = get_all_objects(b.id, nullptr, 0);
                 ids.resize(size_t(n));
                 get_all_objects(b.id, ids.data(), n);
                 records.assign(ids.size(), viewer::ObjectInfo{});
                 get_object_info(b.id, ids.data(), records.data(), n);
                 benchmark::DoNotOptimize(records.data());
             },
         .work =
             [&] {
                 objects::info().readModel();
                 objects::info().loadObjectInfo();
                 benchmark::DoNotOptimize(objects::info().infoById.size());
             },
         .coldGoal = 2,
         .warmGoal = 2},
        {.name = "object information: iterate 100,000 x 20 typed values",
         .floorName = "get_object_properties per object",
         .setUp = [&] { b.load(); },
         .floor = [&] { b.hostProperties(); },
         .work =
             [&] {
                 for (uint64_t object : objects::info().allIds) {
                     it.load(object);
                     for (it.first(); !it.atEnd(); it.next()) {
                         objects::Value value = it.value();
                         benchmark::DoNotOptimize(value);
                     }
                 }
             },
         .coldGoal = 2,
         .warmGoal = 2},
        // The same walk when every value's text is asked for, as a view that shows them all does: the
        // numbers' texts are formed and pooled here. No goal: it shows what the lazy texts save the walk.
        {.name = "object information: iterate 100,000 x 20 values with their texts",
         .floorName = "get_object_properties per object",
         .setUp = [&] { b.load(); },
         .floor = [&] { b.hostProperties(); },
         .work =
             [&] {
                 for (uint64_t object : objects::info().allIds) {
                     it.load(object);
                     for (it.first(); !it.atEnd(); it.next())
                         benchmark::DoNotOptimize(it.value().text());
                 }
             }},
        {.name = "object information: distinct values of a distinct measure",
         .floorName = "get_object_properties per object",
         .setUp = [&] { b.load(); },
         .floor = [&] { b.hostProperties(); },
         .work =
             [&] { objects::info().collectPropertyValues(objects::info().allIds, answer, u"", u"Length"); },
         .coldGoal = 2,
         .warmGoal = 2},
    };
    return bench::run(argc, argv, comparisons);
}
