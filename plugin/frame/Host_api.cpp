/*
 * Generates the table of host function pointers, the list of their names and the wrappers from the
 * same two macro lists, so that the three cannot drift apart. bindFrom fills the table once
 * through a resolver, which bindHostApi points at the running program's exports. After that each
 * wrapper forwards its arguments through call, which answers an empty value for a pointer that
 * stayed null. The table and the bound flag are shared by all of this and carry no lock.
 */
#include "plugin/frame/Host_api.h"

#include <algorithm>
#include <cstring>

namespace {

// Called functions keep their full signature, while the others are held as an untyped FARPROC and
// get no wrapper.
#define METROLIS_TABLE_ENTRY(result, name, ...) result (*name)(__VA_ARGS__) = nullptr;
#define METROLIS_UNCALLED_ENTRY(name) FARPROC name = nullptr;
struct HostTable {
    PELORIN_CALLED_FUNCTIONS(METROLIS_TABLE_ENTRY)
    PELORIN_UNCALLED_FUNCTIONS(METROLIS_UNCALLED_ENTRY)
};
#undef METROLIS_TABLE_ENTRY
#undef METROLIS_UNCALLED_ENTRY

HostTable table;
// Tells that binding was done, not that every name was found.
bool bound = false;

#define METROLIS_NAME(result, name, ...) #name,
#define METROLIS_UNCALLED_NAME(name) #name,
const char* const functionNames[] = {PELORIN_CALLED_FUNCTIONS(METROLIS_NAME)
                                         PELORIN_UNCALLED_FUNCTIONS(METROLIS_UNCALLED_NAME)};
#undef METROLIS_NAME
#undef METROLIS_UNCALLED_NAME
// Stops the build when the lists change without NameCount, on which users of names() rely for the
// length.
static_assert(std::size(functionNames) == host_api::NameCount);

// Calls the bound function, or answers the empty value of its result type.
template <typename R, typename... P, typename... A> R call(R (*function)(P...), A... args) {
    // A wrapper may therefore be called before binding or on a host without the function. R{}
    // gives 0, false, null or 0.0, which callers cannot tell from a real answer of that value;
    // isBound can.
    if (!function) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    return function(args...);
}

} // namespace

// Each wrapper names its parameters a1..aN so that one macro can forward them.
#define METROLIS_PARAMS_1(t1) t1 a1
#define METROLIS_PARAMS_2(t1, t2) t1 a1, t2 a2
#define METROLIS_PARAMS_3(t1, t2, t3) t1 a1, t2 a2, t3 a3
#define METROLIS_PARAMS_4(t1, t2, t3, t4) t1 a1, t2 a2, t3 a3, t4 a4
#define METROLIS_PARAMS_5(t1, t2, t3, t4, t5) t1 a1, t2 a2, t3 a3, t4 a4, t5 a5
#define METROLIS_ARGS_1(t1) a1
#define METROLIS_ARGS_2(t1, t2) a1, a2
#define METROLIS_ARGS_3(t1, t2, t3) a1, a2, a3
#define METROLIS_ARGS_4(t1, t2, t3, t4) a1, a2, a3, a4
#define METROLIS_ARGS_5(t1, t2, t3, t4, t5) a1, a2, a3, a4, a5
// Picks a macro by the number of arguments. With two types, these take _1 and _2, the macros for
// 5, 4 and 3 take _3 to _5, and NAME becomes the one for 2. This works for one to five parameters;
// a longer signature needs further macros and a further slot here.
#define METROLIS_PICK(_1, _2, _3, _4, _5, NAME, ...) NAME
#define METROLIS_PARAMS(...)                                                                                 \
    METROLIS_PICK(__VA_ARGS__, METROLIS_PARAMS_5, METROLIS_PARAMS_4, METROLIS_PARAMS_3, METROLIS_PARAMS_2,   \
                  METROLIS_PARAMS_1)                                                                         \
    (__VA_ARGS__)
#define METROLIS_ARGS(...)                                                                                   \
    METROLIS_PICK(__VA_ARGS__, METROLIS_ARGS_5, METROLIS_ARGS_4, METROLIS_ARGS_3, METROLIS_ARGS_2,           \
                  METROLIS_ARGS_1)                                                                           \
    (__VA_ARGS__)
#define METROLIS_DEFINE_WRAPPER(result, name, ...)                                                           \
    result name(METROLIS_PARAMS(__VA_ARGS__)) {                                                              \
        return call(table.name, METROLIS_ARGS(__VA_ARGS__));                                                 \
    }
PELORIN_CALLED_FUNCTIONS(METROLIS_DEFINE_WRAPPER)

void bindHostApi() {
    // A null name gives the handle of the program that started the process, not of this library.
    // The handle is not counted, so it needs no release.
    HMODULE program = GetModuleHandleW(nullptr);
    host_api::bindFrom([program](const char* name) { return GetProcAddress(program, name); });
}

namespace host_api {

const char* const* names() {
    return functionNames;
}

void bindFrom(const std::function<FARPROC(const char*)>& resolve) {
    if (bound)
        return;
    // Set whatever the resolver finds, so a missing name is not looked up again until unbind
    // clears the flag.
    bound = true;
#define METROLIS_BIND(result, name, ...) table.name = reinterpret_cast<decltype(table.name)>(resolve(#name));
#define METROLIS_BIND_UNCALLED(name) table.name = resolve(#name);
    PELORIN_CALLED_FUNCTIONS(METROLIS_BIND)
    PELORIN_UNCALLED_FUNCTIONS(METROLIS_BIND_UNCALLED)
#undef METROLIS_BIND
#undef METROLIS_BIND_UNCALLED
}

// Compares the name with each entry in turn. An unknown name gives false, as does a known one that
// was not found or not yet bound.
bool isBound(const char* name) {
#define METROLIS_FIND(result, entry, ...)                                                                    \
    if (std::strcmp(#entry, name) == 0)                                                                      \
        return table.entry != nullptr;
#define METROLIS_FIND_UNCALLED(entry)                                                                        \
    if (std::strcmp(#entry, name) == 0)                                                                      \
        return table.entry != nullptr;
    PELORIN_CALLED_FUNCTIONS(METROLIS_FIND)
    PELORIN_UNCALLED_FUNCTIONS(METROLIS_FIND_UNCALLED)
#undef METROLIS_FIND
#undef METROLIS_FIND_UNCALLED
    return false;
}

void unbind() {
    // Every pointer goes back to null, so the wrappers give empty answers until the next bindFrom.
    table = HostTable{};
    bound = false;
}

const char16_t* wholeText(std::u16string_view text, std::u16string& scratch) {
    // Without a NUL nothing is copied and the pointer is the caller's own, so the text has to
    // outlive its use.
    if (text.find(u'\0') == std::u16string_view::npos)
        return text.data();
    scratch.assign(text);
    // Each NUL is replaced by one unit, so the length stays: "a", NUL, "b" becomes "a", U+FFFD,
    // "b". The result points into scratch and is valid until that changes.
    std::replace(scratch.begin(), scratch.end(), u'\0', u'\uFFFD');
    return scratch.c_str();
}

} // namespace host_api
