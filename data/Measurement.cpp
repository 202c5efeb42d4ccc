#include "data/Measurement.h"

#include "plugin/frame/Host_api.h"

namespace {

constexpr uint32_t ErrorIcon = 16;
// Pelorin's pseudo object for every object of the model.
constexpr uint64_t AllObjects = 1;

} // namespace

Measurement::Measurement(cpp::PluginBase& plugin, MetrolisMap& map, std::function<void()> manualAttribution)
    : plugin_(plugin), map_(map), manualAttribution_(std::move(manualAttribution)) {}

void Measurement::run() {
    const int32_t id = plugin_.pluginId;
    uint32_t kind = 0;
    get_measure(id, &kind);
    measureKind = uint8_t(kind & 0xFF);
    std::vector<Measure> states;
    readStates(states);
    sumByObject(states);
    if (stateCount == 0) {
        message_box(id, plugin_.name.c_str(), plugin_.getText("txt.NoMeasurement"), ErrorIcon);
    } else {
        bool showProgress = stateCount > ProgressThreshold;
        if (showProgress)
            show_progress_bar(id, true, 0, plugin_.getText("txt_measurement"));
        storeValues(showProgress);
        if (showProgress)
            show_progress_bar(id, false, 0, plugin_.getText("txt_measurement"));
        if (measureUnitToString(measureKind) == u"m")
            applySecondObjects(states);
        invalidate(id);
    }
    if (unitMismatch)
        message_box(id, u"Metrolis", plugin_.getText("txt_oneOrMoreObjectNotEqual"), ErrorIcon);
    // The linked data changed: without this Pelorin would close the project without asking to save it.
    if (stored)
        need_save_plx(id, true);
}

void Measurement::storeValues(bool showProgress) {
    const int32_t id = plugin_.pluginId;
    const double step = 100.0 / double(stateCount);
    double percent = 0.0;
    int32_t shown = 0;
    for (const auto& [object, sum] : values) {
        objectId = object;
        value = sum;
        MetrolisDataTab* record = map_.find(object);
        if (stateCount == 1 && !record && manualAttribution_) {
            manualAttribution_();
            record = map_.find(object);
        }
        if (!record)
            continue;
        if (!unitMatches(*record, measureKind)) {
            unitMismatch = true;
            continue;
        }
        int32_t whole = int32_t(percent);
        if (whole > shown) {
            shown = whole;
            if (showProgress && update_progress_bar(id, whole, nullptr, 100, 0) == 0)
                return;
        }
        percent += step;
        store(*record, object, sum);
        select(id, AllObjects, false);
        select(id, object, true);
    }
}

void Measurement::readStates(std::vector<Measure>& states) {
    const int32_t id = plugin_.pluginId;
    int32_t count = get_measure_count(id);
    stateCount = count > 0 ? uint32_t(count) : 0;
    states.assign(stateCount, Measure());
    for (uint32_t i = 0; i < stateCount; ++i) {
        Measure& m = states[i];
        int32_t size = get_detailed_measure_state(id, int32_t(i), nullptr, 0, nullptr);
        m.data.resize(size_t(size > 0 ? size : 0));
        get_detailed_measure_state(id, int32_t(i), m.data.empty() ? nullptr : m.data.data(),
                                   int32_t(m.data.size()), &m.state);
    }
}

void Measurement::sumByObject(const std::vector<Measure>& states) {
    for (const Measure& m : states)
        values[m.state.objectId] += m.state.value;
}

void Measurement::store(MetrolisDataTab& record, uint64_t object, double measured) {
    record.unit = measureKind;
    record.quantity = measured;
    map_.publish(plugin_.pluginId, object);
    stored = true;
}

void Measurement::applySecondObjects(const std::vector<Measure>& states) {
    for (const Measure& m : states) {
        secondObjectId = m.state.secondObjectId;
        MetrolisDataTab* record = map_.find(secondObjectId);
        if (!record)
            continue;
        if (!unitMatches(*record, measureKind)) {
            unitMismatch = true;
            continue;
        }
        store(*record, secondObjectId, m.state.value);
    }
}
