// The workbook reader takes whatever a user's file holds. The first byte chooses what the rest is: a
// whole file, or the sheet part or the shared strings of an otherwise sound package (the zip checksum
// would stop most changes to a whole file before they reach the parts). Whole files in the corpus
// deflate parts past the pieces the reader unpacks, past its bound on one tag and on what it keeps.
#include "platform/xls/XLSReadWriteII5.h"
#include "tests/support/Xlsx_fixture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

const char* const SoundSheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                               "<c r=\"B1\"><v>1.5</v></c></row></sheetData></worksheet>";
const char* const SoundStrings = "<sst><si><t>a</t></si><si><r><t>b</t></r></si></sst>";

std::string packageOf(const uint8_t* data, size_t size) {
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 1:
        return testing_support::zipPackage(testing_support::minimalPackage(rest, SoundStrings));
    case 2:
        return testing_support::zipPackage(testing_support::minimalPackage(SoundSheet, rest));
    default:
        return rest;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string bytes = packageOf(data, size);
    TMemoryStream stream;
    stream.Write(bytes.data(), int64_t(bytes.size()));
    try {
        TXLSReadWriteII5 workbook;
        // Low enough that a small input, inflated, reaches the bound on what a read keeps.
        workbook.HeldLimit = int64_t(256) << 10;
        workbook.LoadFromStream(stream);
        for (int i = 0; i < workbook.SheetCount(); ++i) {
            const TXLSWorksheet* sheet = workbook.Sheets(i);
            for (int r = -1; r <= std::min(sheet->LastRow(), 64); ++r)
                for (int c = -1; c <= std::min(sheet->LastCol(), 64); ++c) {
                    sheet->AsString(c, r);
                    sheet->AsFloat(c, r);
                }
        }
    } catch (const Exception&) {
    }
    return 0;
}
