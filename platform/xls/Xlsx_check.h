// Reading back a workbook just written, before it replaces anything: libxlsxwriter keeps a workbook's
// parts in temporary files and does not notice when writing them fails, so a full disk or a file size
// limit leaves a cut part that still packs into a sound zip archive.
#pragma once

#include <cstddef>
#include <string>

namespace xlsx {

// Empty when the workbook at the path holds the parts every workbook holds and one for each of its
// sheets, each part unpacks whole (its checksum agrees) and each XML part is one whole document; else which
// part is damaged and how.
std::string damageOfWritten(const std::string& path, size_t sheets);

} // namespace xlsx
