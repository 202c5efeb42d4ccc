// The prompt of a person typing at a terminal: the line can be edited, earlier lines recalled (Up, Down,
// Ctrl+R) and a command's name completed by Tab, through libedit.
#pragma once

#include <cstdio>
#include <string>

namespace pelorin {

class LineEditor {
public:
    // Reads from in and draws the prompt and the line on out (the error stream, so that a command's
    // output on standard output stays clean).
    LineEditor(std::string prompt, FILE* in, FILE* out);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Answers false at the end of input (Ctrl+D on an empty line); a line that is not blank joins the
    // history, unless it repeats the line before it.
    bool read(std::string& line);

private:
    std::string prompt_;
    std::string last_;
};

} // namespace pelorin
