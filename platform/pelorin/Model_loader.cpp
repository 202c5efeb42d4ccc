#include "platform/pelorin/Model_loader.h"

namespace pelorin {

bool loadModelFile(Host&, const std::string& path, std::string& error) {
    error = path + ": reading IFC files is not available yet";
    return false;
}

} // namespace pelorin
