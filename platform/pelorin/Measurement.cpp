/*
 * Measures the selected objects by one kind and keeps the result in the host as the current run.
 * measureSelection resolves the kind number, takes one value from each object and hands the
 * entries to setMeasurement, which replaces the old run and fires the event; entries written out
 * by a script can go in by that same function. measurementSummary reads back what the host then
 * holds. The remaining functions translate between script text and kinds or entries.
 */
#include "platform/pelorin/Measurement.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>

namespace pelorin {

namespace {

// The kinds a script can ask for by name; each needs its case in kindName, whose empty answer
// would otherwise never match a real name.
constexpr viewer::MeasureKind KindsByName[] = {viewer::MeasureKind::Volume, viewer::MeasureKind::Area,
                                               viewer::MeasureKind::Length, viewer::MeasureKind::Count};

// The name by which the script asks for a kind and prints what a kind measures.
std::string_view kindName(viewer::MeasureKind kind) {
    switch (kind) {
    case viewer::MeasureKind::Volume:
        return "volume";
    case viewer::MeasureKind::Area:
        return "area";
    case viewer::MeasureKind::Length:
        return "length";
    case viewer::MeasureKind::Count:
        return "count";
    }
    return {};
}

// The order of names is a preference, net before gross for volumes; the lookup without names runs
// only when that one gives null. Count needs no quantity and is 1 for each object, so its total is
// the number of entries.
std::optional<double> measured(const Object& o, viewer::MeasureKind kind) {
    const Quantity* q = nullptr;
    switch (kind) {
    case viewer::MeasureKind::Volume:
        q = Model::quantity(o, Quantity::Volume, {u"NetVolume", u"GrossVolume"});
        if (!q)
            q = Model::quantity(o, Quantity::Volume, {});
        if (!q && o.volume > 0)
            return o.volume; // objects made in code carry only their volume
        break;
    case viewer::MeasureKind::Area:
        q = Model::quantity(o, Quantity::Area,
                            {u"NetSideArea", u"NetArea", u"GrossSideArea", u"GrossArea", u"NetFootprintArea",
                             u"GrossFootprintArea", u"NetFloorArea", u"GrossFloorArea"});
        if (!q)
            q = Model::quantity(o, Quantity::Area, {});
        break;
    case viewer::MeasureKind::Length:
        q = Model::quantity(o, Quantity::Length, {u"Length", u"Perimeter", u"Height", u"Width", u"Depth"});
        if (!q)
            q = Model::quantity(o, Quantity::Length, {});
        break;
    case viewer::MeasureKind::Count:
        return 1.0;
    }
    return q ? std::optional<double>(q->value) : std::nullopt;
}

} // namespace

std::optional<uint32_t> measureKindNamed(std::string_view name) {
    for (viewer::MeasureKind kind : KindsByName)
        if (kindName(kind) == name)
            return uint32_t(kind);
    uint32_t kind = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), kind);
    // The whole text must be a number up to 255: "7" gives 7, while "7x", "-1" and "256" give
    // nothing.
    if (ec != std::errc() || end != name.data() + name.size() || name.empty() || kind > 255)
        return std::nullopt;
    return kind;
}

size_t measureSelection(Host& host, uint32_t kind) {
    std::vector<MeasureEntry> entries;
    // For a kind that measuredAs cannot resolve, each selected object counts as unmeasured, and
    // the held run still becomes an empty one of that kind.
    std::optional<viewer::MeasureKind> as = viewer::measuredAs(kind);
    size_t unmeasured = 0;
    for (uint64_t id : host.selectedIds()) {
        std::optional<double> value = as ? measured(*host.model.find(id), *as) : std::nullopt;
        if (!value) {
            ++unmeasured;
            continue;
        }
        MeasureEntry e;
        e.value = *value;
        e.objectId = id;
        entries.push_back(std::move(e));
    }
    setMeasurement(host, kind, std::move(entries));
    return unmeasured;
}

std::string measureKindName(uint32_t kind) {
    std::optional<viewer::MeasureKind> as = viewer::measuredAs(kind);
    return as ? std::string(kindName(*as)) : "kind " + std::to_string(kind);
}

std::string measurementSummary(const Host& host) {
    std::set<uint64_t> objects;
    double total = 0.0;
    for (const MeasureEntry& e : host.measureEntries) {
        // The set counts an object once however many entries it has, while the total adds them
        // all: 5=2 and 5=3 print as 1 object, total 5.
        objects.insert(e.objectId);
        total += e.value;
    }
    char totalText[32];
    std::snprintf(totalText, sizeof totalText, "%.10g", total);
    return "measured " + measureKindName(host.measureKind) + ": " + std::to_string(objects.size()) +
           (objects.size() == 1 ? " object" : " objects") + ", total " + totalText;
}

void setMeasurement(Host& host, uint32_t kind, std::vector<MeasureEntry> entries) {
    // The detail of an entry is Pelorin's own; here it is the value's bytes.
    for (MeasureEntry& e : entries) {
        e.detail.resize(sizeof(double));
        std::memcpy(e.detail.data(), &e.value, sizeof(double));
    }
    // Kind and entries are both stored before the event fires, so a handler that reads the host
    // finds the new run complete.
    host.measureKind = kind;
    host.measureEntries = std::move(entries);
    host.fire("on_measure_change");
}

std::optional<MeasureEntry> measureEntryNamed(std::string_view text) {
    auto whole = [](std::string_view part, auto& number) {
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), number);
        return !part.empty() && ec == std::errc() && end == part.data() + part.size();
    };
    size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    std::string_view value = text.substr(equals + 1);
    size_t colon = value.find(':');
    MeasureEntry e;
    // Without a colon the value runs to the end of the text, and the second number must not be
    // parsed: npos + 1 wraps to 0 and would read the value again. "12=3.5:40" gives object 12,
    // value 3.5 and second object 40; "12=3.5:" is refused for its empty last part.
    if (!whole(text.substr(0, equals), e.objectId) || !whole(value.substr(0, colon), e.value) ||
        (colon != std::string_view::npos && !whole(value.substr(colon + 1), e.secondObjectId)))
        return std::nullopt;
    return e;
}

} // namespace pelorin
