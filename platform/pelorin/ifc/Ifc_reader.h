// Builds the host's model from an IFC file (IFC2X3, IFC4 or IFC4X3) read by the STEP reader: the project and
// every product with their tree, property and quantity sets, materials and classifications.
#pragma once

#include "platform/pelorin/ifc/Model.h"
#include "platform/pelorin/step/Step_reader.h"

#include <string>
#include <vector>

namespace pelorin {

// Empty when the file's schema is one the host reads, else the message.
std::string unsupportedSchema(const step::File& file);

// Whether the mapping reads instances of that entity (upper case, as written) in a file of any schema the
// host reads: the reader may parse them while it indexes the file, where their text is at hand.
bool mappingReads(std::string_view entity);

// Adds the file's objects to the model with the ids (fileIndex << 32) | instance number. What cannot be
// mapped (wrong references, unknown entities where a product is expected) is noted in problems.
void mapIfc(const step::File& file, uint32_t fileIndex, std::u16string_view fileName, Model& model,
            std::vector<step::Problem>& problems);

} // namespace pelorin
