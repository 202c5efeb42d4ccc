// Writes the example data workbook: make_example_data PATH (examples/data.xlsx in the source tree).
#include "tests/data/Example_workbook.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example_data PATH\n");
        return 2;
    }
    try {
        testing_support::writeWorkbook(argv[1], {{"Data", testing_support::exampleWorkbook()}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
