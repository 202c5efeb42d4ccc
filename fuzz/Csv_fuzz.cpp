// The delimited-line splitter on arbitrary bytes; the first byte picks the separator and the modes.
#include "zk/util/Csv_file.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const char separators[] = {',', ';', '\t', '|'};
    // A first byte of 13 (binary 01101) picks ';', passes true, turns quoting off and leaves
    // escapes on.
    Csv_Buffer csv(separators[data[0] & 3], (data[0] & 4) != 0);
    csv.quoting = (data[0] & 8) == 0;
    csv.escapes = (data[0] & 16) == 0;
    std::string line(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t length = line.size();
    csv.split(line);
    size_t total = 0;
    for (int i = 0; i < csv.count(); ++i) {
        const char* field = csv.item(i);
        // The end itself is allowed, since an empty last field can point at the line's closing
        // zero.
        if (field < line.data() || field > line.data() + line.size())
            __builtin_trap();
        total += std::strlen(field);
    }
    // Fields that overlap or miss their ending zero can add up to more than the line held before
    // the split.
    if (total > length)
        __builtin_trap();
    return 0;
}
