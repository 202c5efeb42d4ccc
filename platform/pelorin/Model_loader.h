// Loading a model file into the host: the model is replaced and the plug-ins are told.
#pragma once

#include "platform/pelorin/Host.h"

#include <string>

namespace pelorin {

// Clears the model (firing the model-clear event), reads the file and fires the model-load event.
// On failure the message names the file and, where it applies, the line.
PELORIN_EXPORT bool loadModelFile(Host& host, const std::string& path, std::string& error);

} // namespace pelorin
