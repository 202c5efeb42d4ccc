// Shell services: opening a file with its default program, and the user's names.
#include "platform/win/Windows.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

struct Shell {
    std::vector<win::ShellRequest> requests;
    bool launch = true;
};

Shell& shell() {
    static Shell instance;
    return instance;
}

// Folds only the letters A to Z. Comparing with both ends given makes texts of different length
// unequal.
bool sameText(std::u16string_view a, std::u16string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
        auto lower = [](char16_t c) {
            return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
        };
        return lower(x) == lower(y);
    });
}

bool isAddress(std::u16string_view file) {
    for (std::u16string_view scheme : {u"http://", u"https://", u"mailto:", u"file://"})
        if (file.size() > scheme.size() && sameText(file.substr(0, scheme.size()), scheme))
            return true;
    return false;
}

// Asked before forking, because a failed exec happens in the grandchild, where the caller cannot
// see it.
bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string_view rest = path;
    while (!rest.empty()) {
        size_t colon = rest.find(':');
        // An empty entry gives an empty directory, so the program is then looked for in the
        // current one.
        std::filesystem::path dir(rest.substr(0, colon));
        if (::access((dir / program).c_str(), X_OK) == 0)
            return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

// Starts xdg-open with the one argument and does not wait for it: a grandchild runs it, so no zombie
// stays behind and the caller does not block while the program is open.
bool launch(const std::string& argument) {
    if (!onPath("xdg-open"))
        return false;
    const char* argv[] = {"xdg-open", argument.c_str(), nullptr};
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::fork() == 0) {
            ::execvp(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::_exit(0);
    }
    // Waits only for the middle process, which exits at once. A status of 0 says that this process
    // ended normally, not that the program opened the file.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The Windows call reports its result as a number in a handle's type: values above 32 mean
// success, lower ones an error.
HINSTANCE answer(intptr_t code) {
    return reinterpret_cast<HINSTANCE>(code);
}

} // namespace

// Checks the verb, then the target, and records the request only when both pass. A null or empty
// verb counts as "open".
HINSTANCE ShellExecuteW(HWND, const WCHAR* verb, const WCHAR* file, const WCHAR* parameters, const WCHAR*,
                        int show) {
    std::u16string_view v = verb ? verb : u"";
    if (!v.empty() && !sameText(v, u"open"))
        return answer(SE_ERR_NOASSOC);
    std::u16string_view f = file ? file : u"";
    std::string path = win::toUtf8(f);
    std::error_code error;
    // Addresses skip the test for a file on disk. The form of exists that takes an error code
    // reports failures there instead of throwing.
    if (f.empty() || (!isAddress(f) && !std::filesystem::exists(path, error)))
        return answer(SE_ERR_FNF);
    // Recorded before the start, so that a machine without a desktop still shows what was asked.
    Shell& s = shell();
    s.requests.push_back(win::ShellRequest{std::u16string(v.empty() ? u"open" : v), std::u16string(f),
                                           parameters ? parameters : u"", show});
    if (s.launch && !launch(path))
        return answer(SE_ERR_NOASSOC);
    return answer(42);
}

// The size goes both ways. For the name "Ann" a missing or short buffer sets it to 4, with room
// for the zero, and answers FALSE; a successful call sets it to 3, without the zero.
BOOL GetUserNameExW(int format, WCHAR* buffer, uint32_t* size) {
    if (!size)
        return FALSE;
    const passwd* account = ::getpwuid(::getuid());
    std::string name;
    if (account && format == NameDisplay && account->pw_gecos) {
        name = account->pw_gecos;
        name = name.substr(0, name.find(',')); // the full name is the first field
    } else if (account && format == NameSamCompatible) {
        name = account->pw_name;
    }
    // Reached with an empty name for an unknown account, another format or an empty field.
    if (name.empty())
        return FALSE;
    std::u16string wide = win::fromUtf8(name);
    if (!buffer || *size < wide.size() + 1) {
        *size = uint32_t(wide.size() + 1);
        return FALSE;
    }
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = 0;
    *size = uint32_t(wide.size());
    return TRUE;
}

namespace win {

const std::vector<ShellRequest>& shellRequests() {
    return shell().requests;
}

void clearShellRequests() {
    shell().requests.clear();
}

// With launching off, a request is still checked and recorded, and is answered as a success.
void setShellLaunching(bool launchPrograms) {
    shell().launch = launchPrograms;
}

} // namespace win
