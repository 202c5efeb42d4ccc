// The plug-in's three project entries ("DataSheet.xml", "Metrolismap.xml", "exporter.xml") read from any
// bytes through their readers, as a project file hands them over: the first byte chooses the entry, the
// rest is its document. A damaged entry raises an exception, never more, and what was read saves again.
#include "data/Data_structures.h"
#include "data/Metrolis_tab.h"
#include "plugin/frame/Xml_stream.h"
#include "report/model/Exporter.h"

#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    TMemoryStream stream;
    if (size > 1)
        stream.Write(data + 1, int64_t(size - 1));
    stream.SetPosition(0);
    TMemoryStream out;
    try {
        switch (data[0] % 3) {
        case 0: {
            DataSheet sheet;
            // A load answers true or raises; only the raising is under test here.
            if (sheet.load(stream))
                (void)sheet.save(out);
            break;
        }
        case 1: {
            MetrolisMap map;
            if (map.load(stream))
                (void)map.save(out);
            break;
        }
        default: {
            exporter::Exporter definition;
            definition.setDefaultColumns();
            xml::loadFromStream(definition, stream);
            (void)xml::saveToStream(definition, out); // a failure hands back its reason; none is asserted
        }
        }
    } catch (const std::exception&) {
        // The plug-in reports a damaged entry with "message.CantReadMLData".
    }
    return 0;
}
