// The property changes a project keeps ("Pelorin/Properties.txt"), replayed from any bytes on a model of a
// few objects, in either of the forms the host reads: the first byte chooses whether the text begins with
// the line of the current form, the rest is the text. A line that does not read is passed over with a
// warning, never more, and the warnings stay few however many lines fail.
#include "platform/pelorin/Project_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static pelorin::Model* model = [] {
        auto* m = new pelorin::Model();
        pelorin::ObjectSpec spec;
        spec.entity = u"IfcWall";
        for (uint64_t id = 2; id <= 4; ++id) {
            spec.id = id;
            m->addPropertySet(m->add(spec), u"Metrolis");
        }
        return m;
    }();
    std::string text = data[0] % 2 ? "Pelorin properties 2\n" : "";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> warnings;
    pelorin::replayStoredChanges(*model, text, "fuzz.plx", warnings);
    if (warnings.size() > 11)
        std::abort();
    return 0;
}
