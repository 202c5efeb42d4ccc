// The expression interpreter over any text: no crash, hang or sanitizer report.
#include "Fuzz_text.h"
#include "rules/model/Interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UnicodeString text = fuzzText(data, size);
    interpret::Interpreter interpreter;
    double value = 0;
    interpreter.evaluate(text, value);
    // A second evaluation sees the variables of the first.
    interpreter.evaluate(text, value);
    interpret::evaluateExpression(text, value);
    return 0;
}
