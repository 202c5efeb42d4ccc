// The host script: one command a line, as a user would drive Pelorin. The runner is the window system's
// input source, so a command that opens a modal dialog is followed by the lines that answer it.
#pragma once

#include "platform/pelorin/Host.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pelorin {

class ScriptRunner;

using Arguments = std::vector<std::string>;
// A command writes its output to out; a failure throws ScriptError with the message for stderr.
using CommandHandler = std::function<void(ScriptRunner&, const Arguments&, std::ostream& out)>;

struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A command given the wrong arguments: the runner reports "usage: " and the command's usage, or the one
// form of the command named here.
struct UsageError : ScriptError {
    explicit UsageError(std::string form = {}) : ScriptError("usage: " + form), form(std::move(form)) {}
    std::string form;
};

// Throws a UsageError unless the command has from least to most arguments.
inline void expectCount(const Arguments& args, size_t least, size_t most) {
    if (args.size() < least || args.size() > most)
        throw UsageError();
}

struct Command {
    std::string usage;  // its forms and what it does, as help lists it
    std::string faults; // what a usage error reports of it
    CommandHandler handler;
};

// The commands of the language; each part of the host adds its own at start-up.
PELORIN_EXPORT std::map<std::string, Command>& commands();

struct PELORIN_EXPORT CommandRegistration {
    // A usage error reports the usage up to its first ": ", the command's form.
    CommandRegistration(const std::string& name, const std::string& usage, CommandHandler handler);
    // For a command whose usage describes several forms each in turn: a usage error reports `faults`.
    CommandRegistration(const std::string& name, const std::string& usage, const std::string& faults,
                        CommandHandler handler);
};

// Splits a line like a shell: blanks separate, quotes group, a backslash escapes; '#' starts a comment.
PELORIN_EXPORT Arguments splitLine(const std::string& line);

// The longest line of a script, in bytes: a longer one (an endless one read from a device, say) is refused
// rather than held in memory without bound.
constexpr size_t MaxScriptLine = size_t(1) << 20;

enum class LineRead { Line, End, TooLong };
// Reads the next line of the stream, without its line feed; a last line needs none. A line of more than
// limit bytes is TooLong, and the stream is left inside it.
PELORIN_EXPORT LineRead readScriptLine(std::istream& in, std::string& line, size_t limit = MaxScriptLine);

// Why the file cannot be read as a script: the system's reason, "it is a folder", or "it is no regular file
// or pipe" (a device, a socket); empty when it can. Looks at the file without opening it, since opening a
// device may already act.
PELORIN_EXPORT std::string scriptRefusal(const std::string& path);

class PELORIN_EXPORT ScriptRunner : public win::InputSource {
public:
    ScriptRunner(std::istream& in, std::ostream& out, std::ostream& err);
    ~ScriptRunner() override;

    // Runs the script up to its first failing line, or to its end when keepGoing is set; answers the
    // number of failed lines.
    int run();
    // Runs one line now (also used by tests).
    bool execute(const std::string& line);
    bool next() override;

    int failures() const { return failures_; }
    int lineNumber() const { return lineNumber_; }
    std::string pluginPath; // default for commands that need a plug-in
    // Runs the lines after a failing one too (as make -k does), for scripts that show what a refused
    // input left in place.
    bool keepGoing = false;
    // Where the lines come from when set (a person at a terminal: the line editor, which draws the
    // prompt): answers false at the end of input. Else the stream.
    std::function<bool(std::string& line)> readLine;
    // Ends the run after the current line (quit, exit).
    void stop() { stopped_ = true; }

    // Parse decimal or 0x-hexadecimal numbers.
    static uint64_t objectId(const std::string& text);
    static int64_t integer(const std::string& text);

private:
    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    int failures_ = 0;
    int lineNumber_ = 0;
    bool stopped_ = false;
    win::InputSource* previous_;
};

} // namespace pelorin
