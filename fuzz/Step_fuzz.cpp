// An IFC file is outside input: the STEP reader (indexing, and parsing at once or on demand), the string
// decoder, the mapping to the model, the shapes the view draws and their drawing take whatever bytes a file
// holds.
#include "platform/pelorin/Model_view.h"
#include "platform/pelorin/ifc/Ifc_geometry.h"
#include "platform/pelorin/ifc/Ifc_reader.h"
#include "platform/pelorin/step/Step_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    pelorin::step::File full;
    if (!full.parse(text))
        return 0;
    for (const auto& instance : full.instances())
        for (const auto& value : full.parameters(instance))
            if (value.kind == pelorin::step::Kind::String)
                pelorin::step::decodeStepString(value.view());
    // As the host loads a model: only what the mapping reaches is parsed.
    pelorin::step::File onDemand;
    onDemand.parse(std::move(text), pelorin::step::Parsing::OnDemand);
    pelorin::Model model;
    std::vector<pelorin::step::Problem> problems;
    pelorin::mapIfc(onDemand, 1, u"fuzz.ifc", model, problems);
    model.allIds();
    model.geometry = pelorin::readGeometry(onDemand, model.schema, 1);
    std::vector<uint8_t> picture(64 * 48 * 3);
    pelorin::renderView(model, {}, 0, 0xFFFFFF, 64, 48, picture.data());
    return 0;
}
