// The measure command: Pelorin's current measurement, summed per object, becomes the quantity of every
// measured object whose linked row has a fitting unit; such objects are published again and selected.
#pragma once

#include "data/Metrolis_tab.h"
#include "plugin/frame/Plugin_base.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// One measurement entry as Pelorin fills it: the state, then its detail, which only Pelorin reads.
struct Measure {
    viewer::MeasureState state{};
    std::vector<uint8_t> data;
};

// Made anew for each click of the measure button.
class Measurement {
public:
    // The manual attribution command, run when the only measured object has no linked row; it may
    // link one (to Pelorin's selection), so the record is looked up again after it.
    Measurement(cpp::PluginBase& plugin, MetrolisMap& map, std::function<void()> manualAttribution);

    void run();
    void readStates(std::vector<Measure>& states);
    void sumByObject(const std::vector<Measure>& states);
    // Sets the record's quantity and unit to this measurement's and publishes it.
    void store(MetrolisDataTab& record, uint64_t objectId, double value);
    // A length's second objects take the value of the entry that names them, over the first pass.
    void applySecondObjects(const std::vector<Measure>& states);

    // Above this many entries the run shows Pelorin's progress bar.
    static constexpr uint32_t ProgressThreshold = 10000;

    std::map<uint64_t, double> values;
    uint32_t stateCount = 0;
    double value = 0.0;
    uint64_t objectId = 0;
    uint64_t secondObjectId = 0;
    uint8_t measureKind = 0;
    bool unitMismatch = false;
    // The objects left unchanged for their unit, in the order met; told by name after the run.
    std::vector<uint64_t> notChanged;
    // Whether a record was stored: the project then needs saving.
    bool stored = false;

private:
    void mismatch(uint64_t objectId);
    // What the message tells when Pelorin holds no entry.
    std::u16string noMeasurementText() const;
    // The count and the first names of the objects left unchanged.
    std::u16string notChangedText() const;
    // Stores the measured objects in ascending id, until the user cancels the progress bar.
    void storeValues(bool showProgress);

    cpp::PluginBase& plugin_;
    MetrolisMap& map_;
    std::function<void()> manualAttribution_;
};
