// Project files (.plx): a zip archive holding the path of the model and the plug-ins' named entries.
#pragma once

#include "platform/pelorin/Host.h"

#include <string>
#include <vector>

namespace pelorin {

// The archive entry that names the model file.
inline constexpr std::u16string_view ModelEntry = u"Pelorin/Model.txt";

// The archive entry that keeps the properties the plug-ins added or changed, replayed at opening.
inline constexpr std::u16string_view PropertiesEntry = u"Pelorin/Properties.txt";

// Replays the property changes a project keeps (the entry PropertiesEntry) on the model, keeping them as
// the plug-ins' changes; a line that does not read, or names no object of the model, is passed over with
// a warning that names the file (path). A text of `besideFrom` bytes or more is read on a second thread
// while the first makes the changes read.
PELORIN_EXPORT void replayStoredChanges(Model& model, std::string_view text, const std::string& path,
                                        std::vector<std::string>& warnings,
                                        size_t besideFrom = size_t(1) << 20);

// A relative name of plain segments: no root, no "." or "..", no backslash or drive, no control
// characters. Other names could leave the archive's folder when it is unpacked.
PELORIN_EXPORT bool safeEntryName(std::u16string_view name);

// Fires the save event so that the plug-ins write their entries, then writes the archive through a
// temporary file in the same folder, so that a failed write leaves the previous file as it was; the file
// keeps the permissions of the one it replaces.
[[nodiscard]] PELORIN_EXPORT bool saveProject(Host& host, const std::string& path, std::string& error);

// Reads the archive, loads the model it names (beside the project file when the stored path is gone or
// cannot be looked at), makes the entries readable and fires the model-load event with the project file
// as the loaded path. Nothing changes when the archive or the model cannot be read.
[[nodiscard]] PELORIN_EXPORT bool openProject(Host& host, const std::string& path, std::string& error,
                                              std::vector<std::string>& warnings);

} // namespace pelorin
