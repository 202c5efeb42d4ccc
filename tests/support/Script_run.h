// Runs host script lines in the test's own process (its windows, its commands) and keeps what they wrote.
#pragma once

#include "platform/pelorin/Script.h"

#include <sstream>
#include <string>

namespace testing_support {

struct Script_run {
    int failures;
    std::string out, err;
};

// With keepGoing the lines after a failed one still run, as `--keep-going` does.
inline Script_run runScript(const std::string& script, bool keepGoing = false) {
    std::istringstream in(script);
    std::ostringstream out, err;
    pelorin::ScriptRunner runner(in, out, err);
    runner.keepGoing = keepGoing;
    int failures = runner.run();
    return Script_run{failures, out.str(), err.str()};
}

} // namespace testing_support
