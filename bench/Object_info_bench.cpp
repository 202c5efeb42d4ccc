// Object information over a host model of 100,000 objects with 20 properties each: filling the
// object-information store, walking every property with its typed value, and the distinct values of
// one property over the model. Each is timed in the same run as its floor, the bare host calls that it
// needs, and the ratio is printed; the store's heap bytes per object are printed too.
#include "objects/info/Object_info.h"
#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"

#include "bench/Bench_host.h"
#include "bench/Floor_compare.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <string>

namespace {

constexpr int Objects = 100000;
constexpr int PropertiesPerObject = 20;

int32_t setUpModel() {
    static int32_t pluginId = [] {
        int32_t id = bench::startHost();
        pelorin::Model& model = pelorin::host().model;
        for (int i = 0; i < Objects; ++i) {
            pelorin::ObjectSpec spec;
            spec.entity = i % 3 ? u"IfcWall" : u"IfcSlab";
            spec.name = u"Object " + UnicodeString(std::to_string(i).begin(), std::to_string(i).end());
            uint64_t object = model.add(spec);
            auto& set = model.addPropertySet(object, u"Pset_Bench");
            for (int p = 0; p < PropertiesPerObject; ++p) {
                std::u16string name =
                    u"P" + UnicodeString(std::to_string(p).begin(), std::to_string(p).end());
                switch (p % 4) {
                case 0:
                    model.addReal(set, name, (i % 100) * 0.25 + p, "m");
                    break;
                case 1:
                    model.addInteger(set, name, i % 50);
                    break;
                case 2:
                    model.addText(set, name, p == 2 ? u"Concrete" : u"Brick");
                    break;
                default:
                    model.addBoolean(set, name, i % 2 == 0);
                    break;
                }
            }
        }
        objects::info().setPluginId(id);
        return id;
    }();
    return pluginId;
}

void BM_FillObjectInfo(benchmark::State& state) {
    int32_t id = setUpModel();
    std::vector<uint64_t> ids;
    std::vector<viewer::ObjectInfo> records;
    bench::compareWithFloor(
        state,
        [&] {
            int32_t n = get_all_objects(id, nullptr, 0);
            ids.resize(size_t(n));
            get_all_objects(id, ids.data(), n);
            records.resize(ids.size());
            get_object_info(id, ids.data(), records.data(), n);
            benchmark::DoNotOptimize(records.data());
        },
        [&] {
            objects::info().readModel();
            objects::info().loadObjectInfo();
            benchmark::DoNotOptimize(objects::info().infoById.size());
        });
    // The store's own heap per object: ids, records and the map from id to record.
    objects::info().readModel();
    objects::info().loadObjectInfo(); // the capacity of a refill is that of a first fill
    objects::info().objectInfos.shrink_to_fit();
    objects::Info& store = objects::info();
    store.allIds.clear();
    store.allIds.shrink_to_fit();
    store.objectInfos.clear();
    store.objectInfos.shrink_to_fit();
    store.infoById.clear();
    size_t before = mallinfo2().uordblks;
    store.readModel();
    store.loadObjectInfo();
    size_t after = mallinfo2().uordblks;
    state.counters["bytes_per_object"] = double(after - before) / double(store.allIds.size());
}

void BM_IterateAllProperties(benchmark::State& state) {
    int32_t id = setUpModel();
    objects::info().readModel();
    const std::vector<uint64_t>& ids = objects::info().allIds;
    std::vector<viewer::PropertySetData> buffer(1000);
    property::FastIterator it(id);
    size_t seen = 0;
    bench::compareWithFloor(
        state,
        [&] {
            for (uint64_t object : ids)
                benchmark::DoNotOptimize(get_object_properties(id, object, 0, buffer.data(), 1000));
        },
        [&] {
            for (uint64_t object : ids) {
                it.load(object);
                for (it.first(); !it.atEnd(); it.next()) {
                    objects::Value value = it.value();
                    benchmark::DoNotOptimize(value);
                    ++seen;
                }
            }
        });
    benchmark::DoNotOptimize(seen);
}

void BM_DistinctValuesOfOneProperty(benchmark::State& state) {
    int32_t id = setUpModel();
    objects::info().readModel();
    const std::vector<uint64_t>& ids = objects::info().allIds;
    std::vector<viewer::PropertySetData> buffer(1000);
    objects::Values answer;
    bench::compareWithFloor(
        state,
        [&] {
            for (uint64_t object : ids)
                benchmark::DoNotOptimize(get_object_properties(id, object, 0, buffer.data(), 1000));
        },
        [&] { objects::info().collectPropertyValues(ids, answer, u"P4"); });
    state.counters["distinct"] = double(answer.values.size());
}

BENCHMARK(BM_FillObjectInfo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IterateAllProperties)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DistinctValuesOfOneProperty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
