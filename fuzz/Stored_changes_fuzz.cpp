// The property changes a project keeps ("Pelorin/Properties.txt"), replayed from any bytes on a model of a
// few objects, in either of the forms the host reads: the first byte chooses whether the text begins with
// the line of the current form (its lowest bit) and whether it is read on a second thread as a large
// project's is (the next bit), the rest is the text. A line that does not read is passed over with a
// warning, never more, and the warnings stay few however many lines fail.
#include "platform/pelorin/Project_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // A model of its own for each input, so that no input's changes weigh on the next.
    pelorin::Model model;
    pelorin::ObjectSpec spec;
    spec.entity = u"IfcWall";
    for (uint64_t id = 2; id <= 4; ++id) {
        spec.id = id;
        model.addPropertySet(model.add(spec), u"Metrolis");
    }
    std::string text = data[0] % 2 ? "Pelorin properties 2\n" : "";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> warnings;
    pelorin::replayStoredChanges(model, text, "fuzz.plx", warnings, data[0] & 2 ? 0 : size_t(1) << 20);
    if (warnings.size() > 11)
        std::abort();
    return 0;
}
