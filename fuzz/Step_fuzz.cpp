// An IFC file is outside input: the STEP reader, the string decoder and the mapping to the model take
// whatever bytes a file holds.
#include "platform/pelorin/Ifc_reader.h"
#include "platform/pelorin/Step_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pelorin::step::File file;
    if (!file.parse(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    for (const auto& instance : file.instances())
        for (const auto& value : file.parameters(instance))
            if (value.kind == pelorin::step::Kind::String)
                pelorin::step::decodeStepString(value.view());
    pelorin::Model model;
    std::vector<pelorin::step::Problem> problems;
    pelorin::mapIfc(file, 1, u"fuzz.ifc", model, problems);
    model.allIds();
    return 0;
}
