// Loading a model file into the host: the model is replaced and the plug-ins are told.
#pragma once

#include "platform/pelorin/Host.h"

#include <functional>
#include <string>
#include <vector>

namespace pelorin {

// Empty when the path names a regular file (links followed) by a name that is valid UTF-8, else the
// message, naming the path: a device or a pipe could be read forever, and a name that is not UTF-8 would be
// named by another one in the project file, which then could not be opened again.
PELORIN_EXPORT std::string unreadableFile(const std::string& path);

// Clears the model (firing the model-clear event), reads the IFC file and fires the model-load event.
// A file that is no STEP file, cannot be opened or has an unsupported schema fails with a message naming
// the file and the line; the model is then left as it was. The file is loaded into a model of its own, which
// replaces the held one only when the whole file was mapped. Damaged parts of a readable file are skipped
// and reported as warnings ("FILE:LINE: message"); the rest is loaded. beforeLoadEvent runs between the
// loading and the model-load event.
PELORIN_EXPORT bool loadModelFile(Host& host, const std::string& path, std::string& error,
                                  std::vector<std::string>& warnings,
                                  const std::function<void(Host&)>& beforeLoadEvent = {});
// The same, with the warnings written to the standard error.
PELORIN_EXPORT bool loadModelFile(Host& host, const std::string& path, std::string& error);

} // namespace pelorin
