// The host script's reader as a script file reaches it.
#include "tests/support/Script_run.h"

#include <gtest/gtest.h>

namespace {

// A script saved with a UTF-8 byte order mark runs from its first line; a mark further on is no mark.
TEST(ScriptReader, SkipsTheByteOrderMarkThatStartsAScript) {
    struct Case {
        const char* script;
        int failures;
        const char* out;
    };
    for (Case c : {Case{"\xEF\xBB\xBF"
                        "echo first\necho second\n",
                        0, "first\nsecond\n"},
                   Case{"\xEF\xBB\xBF", 0, ""}, Case{"\xEF\xBB\xBF\n# a comment\necho after\n", 0, "after\n"},
                   Case{"echo first\n\xEF\xBB\xBF"
                        "echo second\n",
                        1, "first\n"}}) {
        testing_support::Script_run run = testing_support::runScript(c.script);
        EXPECT_EQ(run.failures, c.failures) << c.script << run.err;
        EXPECT_EQ(run.out, c.out) << c.script;
    }
}

} // namespace
