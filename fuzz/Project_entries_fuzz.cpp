// The plug-in's three project entries ("DataSheet.xml", "Metrolismap.xml", "exporter.xml") read from any
// bytes as a project file hands them over: the first byte chooses the entry, the rest is its document. The
// entry's bounds come first, as at opening (lowered here, so that inputs reach both refusals); a damaged
// entry raises an exception, never more. What was read saves again, and what a save writes within the
// bounds reads again: a project that a save wrote always opens.
#include "data/Data_structures.h"
#include "data/Metrolis_tab.h"
#include "plugin/frame/Plx.h"
#include "plugin/frame/Xml_stream.h"
#include "report/model/Exporter.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace {

std::string_view bytesOf(const TMemoryStream& stream) {
    return {reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())};
}

// Saves the table read, then reads back what the save wrote when it is within the bounds; that read
// failing is a fault.
template <typename Table> void saveAndReadAgain(const Table& table) {
    TMemoryStream out;
    try {
        if (!table.save(out))
            return;
        checkEntryBounds(bytesOf(out));
    } catch (const std::exception&) {
        return; // refused before it is written, as the save tells the user
    }
    try {
        out.SetPosition(0);
        Table again;
        if (!again.load(out))
            std::abort();
    } catch (const std::exception&) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    entryBounds() = {int64_t(64) << 10, 4096};
    TMemoryStream stream;
    if (size > 1)
        stream.Write(data + 1, int64_t(size - 1));
    stream.SetPosition(0);
    try {
        checkEntryBounds(bytesOf(stream));
        switch (data[0] % 3) {
        case 0: {
            DataSheet sheet;
            // A load answers true or raises.
            if (sheet.load(stream))
                saveAndReadAgain(sheet);
            break;
        }
        case 1: {
            MetrolisMap map;
            if (map.load(stream))
                saveAndReadAgain(map);
            break;
        }
        default: {
            exporter::Exporter definition;
            definition.setDefaultColumns();
            xml::loadFromStream(definition, stream);
            TMemoryStream out;
            (void)xml::saveToStream(definition, out); // a failure hands back its reason; none is asserted
        }
        }
    } catch (const std::exception&) {
        // The plug-in reports a damaged entry with "message.CantReadMLData".
    }
    return 0;
}
