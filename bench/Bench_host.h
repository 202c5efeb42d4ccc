// The stand-in host as the benchmarks use it: empty, answering without its test log (as Pelorin does),
// bound by the plug-in's wrappers, with one plug-in registered; and a model shaped like a user's.
#pragma once

#include "platform/pelorin/Host.h"
#include "plugin/frame/Host_api.h"

#include <string>

namespace bench {

// Answers the registered plug-in's id.
inline int32_t startHost() {
    pelorin::host().reset();
    pelorin::host().recording = false;
    host_api::unbind();
    bindHostApi();
    return pelorin::host().registerPlugin("metrolis");
}

inline std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The property names of the model below, in the order each object carries them.
inline const char* const propertyNames[] = {
    "Length", "Reference", "Description", "Material", "Thickness",    "IsExternal", "Area",
    "Tag",    "Phase",     "FireRating",  "Height",   "LoadBearing",  "Volume",     "Mark",
    "Status", "Width",     "Weight",      "Comments", "AcousticRate", "Cost"};
inline constexpr int propertyKinds = 20;

// Adds objects as an authoring tool exports them: walls, slabs, doors and beams with a unique name, and one
// property set of `properties` values (at most 20) cycling through what real models hold: a distinct
// measure per object (length, area, volume, cost), a distinct id number, a long unique text, a short text
// repeated over the model (material, fire rating, status), a number repeated over it (thickness) and a
// boolean. A different `seed` gives other distinct numbers and texts, as another model would (the string
// pool keeps the texts of earlier models). Answers the ids.
inline std::vector<uint64_t> addObjects(pelorin::Model& model, int objects, int properties, int seed = 0) {
    static const char16_t* const entities[] = {u"IfcWall", u"IfcSlab", u"IfcDoor", u"IfcBeam", u"IfcWall"};
    static const char16_t* const materials[] = {u"Concrete C30/37", u"Brick", u"Timber", u"Steel S235",
                                                u"Gypsum board"};
    static const char16_t* const ratings[] = {u"REI 30", u"REI 60", u"REI 90", u"EI 30"};
    static const char16_t* const states[] = {u"New", u"Existing", u"Demolish"};
    std::vector<uint64_t> ids;
    ids.reserve(size_t(objects));
    for (int i = 0; i < objects; ++i) {
        int unique = i + seed * 10000000;
        pelorin::ObjectSpec spec;
        spec.entity = entities[i % 5];
        spec.name = u"Basic Wall:Interior - 138mm Partition:" + wide(std::to_string(100000 + unique));
        uint64_t object = model.add(spec);
        ids.push_back(object);
        auto& set = model.addPropertySet(object, u"Pset_Bench");
        for (int p = 0; p < properties && p < propertyKinds; ++p) {
            std::u16string name = wide(propertyNames[p]);
            double distinct = 1000.0 + i * 0.137 + p + seed * 0.0001;
            switch (p) {
            case 0:
            case 6:
            case 10:
            case 12:
            case 15:
            case 16:
            case 19:
                model.addReal(set, name, distinct, p == 19 ? "EUR" : "m");
                break;
            case 1:
            case 13:
                model.addInteger(set, name, 700000 + int64_t(unique) * 3 + p);
                break;
            case 2:
            case 17:
                model.addText(set, name,
                              u"Generated element " + wide(std::to_string(unique)) +
                                  u" with a description as long as designers write them, floor " +
                                  wide(std::to_string(i % 40)));
                break;
            case 3:
                model.addText(set, name, materials[i % 5]);
                break;
            case 4:
                model.addReal(set, name, 0.1 + (i % 8) * 0.025, "m");
                break;
            case 5:
            case 11:
                model.addBoolean(set, name, (i + p) % 3 == 0);
                break;
            case 7:
                model.addText(set, name, u"T-" + wide(std::to_string(unique)));
                break;
            case 9:
                model.addText(set, name, ratings[i % 4]);
                break;
            case 14:
                model.addText(set, name, states[i % 3]);
                break;
            default:
                model.addInteger(set, name, i % 7);
                break;
            }
        }
    }
    return ids;
}

} // namespace bench
