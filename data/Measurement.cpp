/*
 * Takes the current measurement from Pelorin and writes it into the linked records of the measured
 * objects. run() drives one pass: it reads the states, sums them per object, stores the sums and,
 * for lengths, then gives the second objects their values. Records whose unit does not fit keep
 * their quantity and are gathered for one message. The steps share members: stateCount and
 * measureKind steer them, while stored and unitMismatch decide what follows at the end.
 */
#include "data/Measurement.h"

#include "plugin/frame/Host_api.h"
#include "plugin/frame/Winlib.h"

#include <algorithm>

namespace {

// Pelorin's pseudo object for every object of the model.
constexpr uint64_t AllObjects = 1;
// The objects named in the message on unfitting units; a longer list ends with a count.
constexpr size_t NamedObjects = 5;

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
        message_box(id, plugin_.name.c_str(), noMeasurementText().c_str(), MB_ICONERROR);
    } else {
        bool showProgress = stateCount > ProgressThreshold;
        if (showProgress)
            show_progress_bar(id, true, 0, plugin_.getText("txt_measurement"));
        storeValues(showProgress);
        if (showProgress)
            show_progress_bar(id, false, 0, plugin_.getText("txt_measurement"));
        // Runs after the sums are stored, so an object that is also a second object ends with the
        // value of its state, not with its sum.
        if (measureUnitToString(measureKind) == u"m")
            applySecondObjects(states);
        invalidate(id);
    }
    if (unitMismatch)
        message_box(id, u"Metrolis", notChangedText().c_str(), MB_ICONERROR);
    // The linked data changed: without this Pelorin would close the project without asking to save it.
    if (stored)
        need_save_plx(id, true);
}

void Measurement::storeValues(bool showProgress) {
    const int32_t id = plugin_.pluginId;
    // run() comes here only with a nonzero stateCount, which this division needs. With 400 states
    // a step is 0.25, so the bar first moves at the fifth stored object.
    const double step = 100.0 / double(stateCount);
    double percent = 0.0;
    int32_t shown = 0;
    for (const auto& [object, sum] : values) {
        objectId = object;
        value = sum;
        MetrolisDataTab* record = map_.find(object);
        // A lone measurement of an unlinked object gives the callback one chance to link it; the
        // record is then looked up again, as it may exist now.
        if (stateCount == 1 && !record && manualAttribution_) {
            manualAttribution_();
            record = map_.find(object);
        }
        if (!record)
            continue;
        if (!unitMatches(*record, measureKind)) {
            mismatch(object);
            continue;
        }
        int32_t whole = int32_t(percent);
        if (whole > shown) {
            shown = whole;
            // A zero answer ends the loop before this object is stored. Those stored earlier keep
            // their new values, and run() still takes the bar down.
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
        // The first call, without a buffer, only asks for the size; the second fills the buffer
        // and the state. A negative size counts as empty.
        int32_t size = get_detailed_measure_state(id, int32_t(i), nullptr, 0, nullptr);
        m.data.resize(size_t(size > 0 ? size : 0));
        get_detailed_measure_state(id, int32_t(i), m.data.empty() ? nullptr : m.data.data(),
                                   int32_t(m.data.size()), &m.state);
    }
}

// Several states of one object add up: 2.5 and 1.5 give 4. The sums start from what values already
// holds, so it must be empty beforehand.
void Measurement::sumByObject(const std::vector<Measure>& states) {
    for (const Measure& m : states)
        values[m.state.objectId] += m.state.value;
}

void Measurement::store(MetrolisDataTab& record, uint64_t object, double measured) {
    record.unit = measureKind;
    record.quantity = measured;
    map_.changed();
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
            mismatch(secondObjectId);
            continue;
        }
        store(*record, secondObjectId, m.state.value);
    }
}

// An object can fail both as a measured and as a second object; it is listed once, so the count in
// the message is one of objects.
void Measurement::mismatch(uint64_t object) {
    unitMismatch = true;
    if (std::find(notChanged.begin(), notChanged.end(), object) == notChanged.end())
        notChanged.push_back(object);
}

std::u16string Measurement::noMeasurementText() const {
    // Pelorin holds no entry both when nothing was measured and when the objects measured carry no
    // quantity of the kind: with objects selected, the user most likely measured them.
    if (get_selected(plugin_.pluginId, nullptr, 0) <= 0)
        return cpp::getTextString(plugin_, "txt.NoMeasurement");
    // The unit text completes the translation key: an area gives "measure_kind.m2".
    std::string kind = "measure_kind." + measureUnitToString(measureKind).toUtf8();
    return formatWithOneText(cpp::getTextString(plugin_, "txt.NoQuantityOfKind"),
                             cpp::getTextString(plugin_, kind.c_str()));
}

std::u16string Measurement::notChangedText() const {
    const int32_t id = plugin_.pluginId;
    std::u16string text = notChanged.size() == 1
                              ? cpp::getTextString(plugin_, "txt_oneObjectNotEqual")
                              : formatWithOneText(cpp::getTextString(plugin_, "txt_oneOrMoreObjectNotEqual"),
                                                  UIntToStr(notChanged.size()));
    std::u16string names;
    // Seven objects give five names and a remainder of 2. An object without a name appears as its
    // number, such as #42.
    for (size_t i = 0; i < notChanged.size() && i < NamedObjects; ++i) {
        viewer::ObjectInfo info{};
        get_object_info(id, &notChanged[i], &info, 1);
        std::u16string name = info.name ? info.name : u"";
        names += (i ? u", " : u"") + (name.empty() ? u"#" + UIntToStr(notChanged[i]) : name);
    }
    if (notChanged.size() > NamedObjects)
        names += u" " + formatWithOneText(cpp::getTextString(plugin_, "text.and_more"),
                                          UIntToStr(notChanged.size() - NamedObjects));
    return text + u"\n" + names;
}
