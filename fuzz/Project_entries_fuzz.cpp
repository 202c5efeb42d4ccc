// The plug-in's three project entries ("DataSheet.xml", "Metrolismap.xml", "exporter.xml") read from any
// bytes as a project file hands them over: the first byte chooses the entry (its low bits) and whether
// Pelorin declares a size of its own (its high bit: the next four bytes, up to 2 GiB, as a forged
// project's entry may unpack to), the rest is its document. The entry's bounds come first, as at opening
// (lowered here, so that inputs reach every refusal); a damaged entry raises an exception, never more.
// What was read saves again, and what a save writes within the bounds reads again and saves the same
// bytes: a project that a save wrote always opens, as it was. The linked data read in parts read as they
// read whole.
#include "data/Data_structures.h"
#include "data/Metrolis_tab.h"
#include "platform/win/Win_processors.h"
#include "plugin/frame/Plx.h"
#include "plugin/frame/Xml_stream.h"
#include "report/model/Exporter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace {

std::string_view bytesOf(const TMemoryStream& stream) {
    return {reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size())};
}

// No figure that is not finite is read: it would make the totals of the objects linked to it unreadable.
void checkFigures(const DataSheet& sheet) {
    for (const DataRow& r : sheet.vecDataRows)
        for (double figure :
             {r.environmentalImpactCO2, r.environmentalImpactH2O, r.environmentalImpactEnergy, r.budget})
            if (!std::isfinite(figure))
                std::abort();
}

void checkFigures(const MetrolisMap& map) {
    for (const auto& [id, r] : map.mapMetrolis)
        for (double figure :
             {r.quantity, r.CO2reference, r.H2Oreference, r.energyReference, r.budgetReference})
            if (!std::isfinite(figure))
                std::abort();
}

// Saves the table read, then reads back what the save wrote when it is within the bounds; that read
// failing is a fault, and so is a second save that writes other bytes than the first: a text or a figure
// would change on each save and open (a carriage return, a blank text, a figure that is not finite).
template <typename Table> void saveAndReadAgain(const Table& table) {
    checkFigures(table);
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
        TMemoryStream second;
        if (!again.save(second) || bytesOf(second) != bytesOf(out))
            std::abort();
    } catch (const std::exception&) {
        std::abort();
    }
}

// Pelorin holding the entry: its size as declared, then at most the bytes it holds.
class FuzzReader : public PLXReader {
public:
    FuzzReader(std::string_view bytes, int32_t declared) : bytes_(bytes), declared_(declared) {}
    bool open(const char16_t*) override { return true; }
    int32_t read(void* buffer, int32_t size) override {
        size_t n = std::min(size_t(size), bytes_.size());
        if (n > 0)
            std::memcpy(buffer, bytes_.data(), n);
        return int32_t(n);
    }
    int32_t size() override { return declared_; }

private:
    std::string_view bytes_;
    int32_t declared_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    entryBounds() = {int64_t(64) << 10, 4096};
    bool forged = data[0] & 0x80 && size >= 5;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bytes.remove_prefix(forged ? 5 : 1);
    int32_t declared = int32_t(bytes.size());
    if (forged) {
        uint32_t told = 0;
        std::memcpy(&told, data + 1, 4);
        declared = int32_t(told & 0x7FFFFFFF);
    }
    TMemoryStream stream;
    try {
        FuzzReader reader(bytes, declared);
        if (!readEntry(reader, u"entry", stream))
            std::abort(); // the reader holds every entry
        checkEntryBounds(bytesOf(stream));
        stream.SetPosition(0);
        switch (data[0] % 3) {
        case 0: {
            DataSheet sheet;
            // A load answers true or raises.
            if (sheet.load(stream))
                saveAndReadAgain(sheet);
            break;
        }
        case 1: {
            // Read whole, and in parts of a few bytes on several threads: both read to the same records,
            // or raise the same.
            auto read = [&](MetrolisMap& map, unsigned cpus) {
                win::capUsableProcessors(cpus);
                stream.SetPosition(0);
                std::string raised;
                try {
                    if (!map.load(stream, 64))
                        std::abort(); // a load answers true or raises
                } catch (const std::exception& e) {
                    raised = e.what();
                }
                win::capUsableProcessors(0);
                return raised;
            };
            MetrolisMap whole, parts;
            std::string raised = read(whole, 1);
            if (read(parts, 4) != raised || parts.mapMetrolis != whole.mapMetrolis)
                std::abort();
            if (raised.empty())
                saveAndReadAgain(whole);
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
