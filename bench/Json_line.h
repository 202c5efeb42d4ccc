// The one machine-readable line a benchmark prints for each comparison it makes, beside its lines for
// people: a JSON object on a line of its own, starting with {"bench": and the program's name, then
// "comparison" and the comparison's name (bench/README.md lists the fields). bench/run-table reads only
// these lines.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

class Json {
public:
    Json& add(std::string_view key, double value) {
        char number[32];
        // A ratio over a floor of no time is no figure: null, where JSON has no infinity.
        if (std::isfinite(value))
            std::snprintf(number, sizeof number, "%.6g", value);
        else
            std::snprintf(number, sizeof number, "null");
        return raw(key, number);
    }
    Json& add(std::string_view key, int value) { return add(key, double(value)); }
    Json& add(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
    Json& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
    Json& add(std::string_view key, std::string_view value) { return raw(key, quoted(value)); }
    Json& add(std::string_view key, const std::string& value) { return add(key, std::string_view(value)); }
    Json& add(std::string_view key, const Json& value) { return raw(key, value.text()); }
    Json& add(std::string_view key, const std::vector<Json>& values) {
        std::string list = "[";
        for (const Json& value : values)
            list += (list.size() > 1 ? "," : "") + value.text();
        return raw(key, list + "]");
    }

    std::string text() const { return "{" + fields_ + "}"; }

    // Prints the object as a line of its own, flushed at once so that a program that dies later has
    // still said what it measured.
    void print() const {
        std::printf("%s\n", text().c_str());
        std::fflush(stdout);
    }

private:
    static std::string quoted(std::string_view value) {
        std::string out = "\"";
        for (unsigned char c : value) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += char(c);
            } else if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
        return out + "\"";
    }

    Json& raw(std::string_view key, std::string_view value) {
        if (!fields_.empty())
            fields_ += ',';
        fields_ += quoted(key);
        fields_ += ':';
        fields_ += value;
        return *this;
    }

    std::string fields_;
};

// A benchmark's line: its program's name (the file name it was started by) and the comparison's.
inline Json line(const char* argv0, std::string_view comparison) {
    std::string_view program(argv0);
    if (size_t slash = program.rfind('/'); slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    return Json().add("bench", program).add("comparison", comparison);
}

// A spread of figures: the median the goals are judged on, the smallest and the largest.
inline Json spread(double median, double min, double max, std::string_view unit = "") {
    Json out;
    out.add("median", median).add("min", min).add("max", max);
    if (!unit.empty())
        out.add("unit", unit);
    return out;
}

inline Json goal(std::string_view what, bool met) {
    return Json().add("goal", what).add("met", met);
}

} // namespace bench
