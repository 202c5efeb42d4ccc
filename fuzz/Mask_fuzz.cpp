// Search masks over any text: the conversion always compiles, searching never fails.
#include "Fuzz_text.h"
#include "rules/model/Search_mask.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    bool matchCase = data[0] & 1, wholeWord = data[0] & 2;
    UnicodeString mask = fuzzText(data + 1, size - 1);
    auto regex = predicate::makeSearchRegex(mask, matchCase, wholeWord, false);
    if (!regex || regex->status() != 0)
        std::abort(); // a wildcard mask always gives a valid expression
    predicate::regexSearch(*regex, mask);
    predicate::regexSearch(*regex, u"Net area of the outer Wall type 1+1 (x) [a] \\ \u00A0end");
    return 0;
}
