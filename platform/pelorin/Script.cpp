/*
 * Turns script text into command calls: each line is split into words, the first word picks a
 * handler from one shared table, and the rest become its arguments. run() repeats next(), which
 * reads a line and passes it to execute(); there a std::exception from the splitting, the lookup
 * or the handler becomes a message with the line number and adds to the failure count. A runner is
 * the input source of win while it lives and puts the earlier one back at its end, so nested
 * runners must end in reverse order.
 */
#include "platform/pelorin/Script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>

namespace pelorin {

// The table is built at the first call, so a registration made during static initialization finds
// it ready whatever the order of the source files.
std::map<std::string, Command>& commands() {
    static std::map<std::string, Command> table;
    return table;
}

// The text for wrong use is the usage up to its first ": ", so "copy A B: copies A" gives "copy A
// B"; without ": " it is the whole usage.
CommandRegistration::CommandRegistration(const std::string& name, const std::string& usage,
                                         CommandHandler handler)
    : CommandRegistration(name, usage, usage.substr(0, usage.find(": ")), std::move(handler)) {}

CommandRegistration::CommandRegistration(const std::string& name, const std::string& usage,
                                         const std::string& faults, CommandHandler handler) {
    commands()[name] = Command{usage, faults, std::move(handler)};
}

// Quotes join with the text around them: a"b c"d '' gives two arguments, "ab cd" and an empty one.
// inWord, not the length of current, decides whether there is a word, which is what keeps the
// empty one.
Arguments splitLine(const std::string& line) {
    Arguments args;
    std::string current;
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < line.size()) {
                // Only double quotes know the backslash; between single quotes it stands for
                // itself.
                current += line[++i];
            } else {
                current += c;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            current += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                args.push_back(current);
            current.clear();
            inWord = false;
        } else if (c == '#' && !inWord) {
            // A # inside a word is kept, so a#b is one argument.
            break;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (quote)
        throw ScriptError("unterminated quote");
    if (inWord)
        args.push_back(current);
    return args;
}

LineRead readScriptLine(std::istream& in, std::string& line, size_t limit) {
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (;;) {
        int c = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
        if (c == std::char_traits<char>::eof()) {
            // Reading from the buffer directly leaves the stream's state alone, so the end is
            // marked here.
            in.setstate(std::ios::eofbit);
            return any ? LineRead::Line : LineRead::End;
        }
        if (c == '\n')
            return LineRead::Line;
        // Checked after the newline, so a line of exactly limit bytes still passes.
        if (line.size() == limit)
            return LineRead::TooLong;
        line.push_back(char(c));
        any = true;
    }
}

// An empty result means that the script can be read.
std::string scriptRefusal(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::strerror(errno);
    if (S_ISDIR(status.st_mode))
        return "it is a folder";
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))
        return "it is no regular file or pipe";
    if (::access(path.c_str(), R_OK) != 0)
        return std::strerror(errno);
    return {};
}

ScriptRunner::ScriptRunner(std::istream& in, std::ostream& out, std::ostream& err)
    : in_(in), out_(out), err_(err), previous_(win::inputSource()) {
    win::setInputSource(this);
}

ScriptRunner::~ScriptRunner() {
    win::setInputSource(previous_);
}

int ScriptRunner::run() {
    while (next()) {
    }
    return failures_;
}

bool ScriptRunner::next() {
    std::string line;
    // A failed line ends the script: what follows it may rely on what it should have done. A modal dialog
    // that asks for the next line then gets none and is cancelled.
    if ((failures_ && !keepGoing) || stopped_)
        return false;
    if (readLine) {
        if (!readLine(line)) {
            err_ << std::endl; // the typed end of input leaves the cursor after the prompt
            return false;
        }
    } else {
        switch (readScriptLine(in_, line)) {
        case LineRead::End:
            return false;
        case LineRead::TooLong:
            // What follows is the rest of that line, not a command: the script ends here, also when it
            // keeps going after failures.
            err_ << "line " << ++lineNumber_ << ": the line is longer than " << MaxScriptLine
                 << " bytes; the script is not read further" << std::endl;
            ++failures_;
            stopped_ = true;
            return false;
        case LineRead::Line:
            break;
        }
    }
    // Blank and comment lines count too, so the numbers match the script.
    ++lineNumber_;
    execute(line);
    return true;
}

bool ScriptRunner::execute(const std::string& line) {
    try {
        Arguments args = splitLine(line);
        if (args.empty())
            return true;
        auto it = commands().find(args[0]);
        if (it == commands().end())
            throw ScriptError("unknown command '" + args[0] + "' (try 'help')");
        try {
            it->second.handler(*this, Arguments(args.begin() + 1, args.end()), out_);
        } catch (const UsageError& e) {
            // A form carried by the exception goes before the command's general text.
            throw ScriptError("usage: " + (e.form.empty() ? it->second.faults : e.form));
        }
        out_.flush();
        return true;
    } catch (const std::exception& e) {
        // Flushed first so that the command's output precedes its error message.
        out_.flush();
        err_ << "line " << lineNumber_ << ": " << e.what() << std::endl;
        ++failures_;
        return false;
    }
}

namespace {

// Decimal or 0x-hexadecimal, the whole text; what names the kind of number in the error.
template <typename T> T parseNumber(const std::string& text, const char* what) {
    T value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    int base = 10;
    // from_chars takes no 0x prefix, so it is skipped here: "0x1F" gives 31. A bare "0x" stays
    // decimal and is refused at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        begin += 2;
        base = 16;
    }
    auto [ptr, ec] = std::from_chars(begin, end, value, base);
    // Refuses empty text, values too large for T and trailing characters, as in "12a".
    if (ec != std::errc() || ptr != end)
        throw ScriptError(std::string("not ") + what + ": '" + text + "'");
    return value;
}

} // namespace

// The unsigned type makes "-1" an error instead of a huge id.
uint64_t ScriptRunner::objectId(const std::string& text) {
    return parseNumber<uint64_t>(text, "an object id");
}

int64_t ScriptRunner::integer(const std::string& text) {
    return parseNumber<int64_t>(text, "a number");
}

} // namespace pelorin
