// The permissions a written file ends with: the write runs in a child process under a chosen umask (the
// umask is process-wide), over no file or over one of a chosen mode.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ModeCase {
    std::string name;
    mode_t umask;
    std::optional<mode_t> existing; // the mode of the file written over; none: a new file
    mode_t expected;
};

// A new file under umask 022 and 077, and a file of mode 0644 written over under umask 077.
inline const std::vector<ModeCase>& modeCases() {
    static const std::vector<ModeCase> cases = {
        {"new file, umask 022", 022, std::nullopt, 0644},
        {"new file, umask 077", 077, std::nullopt, 0600},
        {"over a 0644 file, umask 077", 077, 0644, 0644},
        {"over a 0640 file, umask 022", 022, 0640, 0640},
    };
    return cases;
}

// Answers the file's mode after the write, or -1 when the write failed or left no file.
inline int modeAfterWrite(const ModeCase& c, const std::filesystem::path& file,
                          const std::function<bool()>& write) {
    std::filesystem::remove(file);
    if (c.existing) {
        std::ofstream(file) << "previous";
        ::chmod(file.c_str(), *c.existing);
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::umask(c.umask);
        bool ok = false;
        try {
            ok = write();
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    struct stat st;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || ::stat(file.c_str(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace testing_support
