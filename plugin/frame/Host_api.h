// Pelorin's functions as the plug-in calls them: bound once by name from the program's exports, each
// behind a wrapper of the same name that answers zero, false, null or 0.0 when Pelorin lacks it.
#pragma once

#include "platform/pelorin_api/Pelorin_api.h"
#include "platform/win/Windows.h"

#include <functional>
#include <string>
#include <string_view>

#define METROLIS_DECLARE_WRAPPER(result, name, ...) result name(__VA_ARGS__);
PELORIN_CALLED_FUNCTIONS(METROLIS_DECLARE_WRAPPER)
#undef METROLIS_DECLARE_WRAPPER

// Binds every name once (later calls change nothing); a name the program does not export stays empty.
void bindHostApi();

namespace host_api {

// Pelorin reads a text it is given up to its first NUL, so a NUL inside one (a workbook's "_x0000_") would
// cut off what follows. Answers what to hand over for the text, which is ended by a NUL after its last
// unit: the text itself when it holds no NUL, else its copy in `scratch` with each NUL replaced by U+FFFD,
// as the project entries write it.
const char16_t* wholeText(std::u16string_view text, std::u16string& scratch);

constexpr int CalledCount = 84;
constexpr int NameCount = 254;

// The bound names in the table's order: the called functions, then the others.
const char* const* names();
// Whether a name was found when binding.
bool isBound(const char* name);
// Binds from another source (tests play a host that lacks some functions); respects the bound flag.
void bindFrom(const std::function<FARPROC(const char*)>& resolve);
// Empties the table and clears the bound flag (tests).
void unbind();

} // namespace host_api
