#include "platform/pelorin/Line_editor.h"

#include "platform/pelorin/Script.h"

#include <editline/readline.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace pelorin {

namespace {

// The names of the commands that begin with what was typed, one a call, as the library asks for them.
char* commandName(const char* typed, int state) {
    static std::map<std::string, Command>::const_iterator next;
    static size_t length = 0;
    if (state == 0) {
        length = std::strlen(typed);
        next = commands().lower_bound(typed);
    }
    if (next == commands().end() || next->first.compare(0, length, typed) != 0)
        return nullptr;
    return ::strdup((next++)->first.c_str()); // the library frees it
}

// Only the first word is a command's name; the words after it complete as file names.
char** complete(const char* typed, int start, int) {
    if (start != 0)
        return nullptr;
    rl_attempted_completion_over = 1;
    return rl_completion_matches(typed, commandName);
}

} // namespace

LineEditor::LineEditor(std::string prompt, FILE* in, FILE* out) : prompt_(std::move(prompt)) {
    rl_instream = in;
    rl_outstream = out;
    rl_readline_name = "pelorin";
    rl_attempted_completion_function = complete;
    using_history();
}

LineEditor::~LineEditor() {
    clear_history();
}

bool LineEditor::read(std::string& line) {
    char* typed = readline(prompt_.c_str());
    if (!typed)
        return false;
    line = typed;
    std::free(typed);
    if (line.find_first_not_of(" \t") != std::string::npos && line != last_) {
        add_history(line.c_str());
        last_ = line;
    }
    return true;
}

} // namespace pelorin
