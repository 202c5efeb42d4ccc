#include "platform/pelorin/Step_reader.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace pelorin::step {

namespace {

// Deeper nesting than this is no IFC data and would only exhaust the stack.
constexpr int MaxDepth = 64;

bool isKeywordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads count hex digits at p; -1 when they are not all there.
int64_t hexNumber(std::string_view text, size_t p, size_t count) {
    if (p + count > text.size())
        return -1;
    int64_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        int d = hexDigit(text[p + i]);
        if (d < 0)
            return -1;
        n = n * 16 + d;
    }
    return n;
}

void appendCodePoint(std::u16string& out, uint32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        out += u'\uFFFD';
    } else if (c >= 0x10000) {
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
        out += char16_t(c);
    }
}

// One UTF-8 sequence starting at p; advances p. Invalid bytes become U+FFFD one at a time.
uint32_t utf8At(std::string_view s, size_t& p) {
    auto b = uint8_t(s[p]);
    int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    if (b >= 0xF8)
        extra = -1;
    if (extra < 0 || p + size_t(extra) >= s.size()) {
        ++p;
        return 0xFFFD;
    }
    uint32_t c = b & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        auto n = uint8_t(s[p + size_t(i)]);
        if ((n & 0xC0) != 0x80) {
            ++p;
            return 0xFFFD;
        }
        c = (c << 6) | (n & 0x3F);
    }
    p += size_t(extra) + 1;
    static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    return c < least[extra] ? 0xFFFD : c;
}

} // namespace

std::string instanceName(uint64_t number) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    std::string name(1, '#');
    name.append(digits, end);
    return name;
}

std::u16string decodeStepString(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t p = 0;
    while (p < s.size()) {
        char c = s[p];
        if (c == '\'' && p + 1 < s.size() && s[p + 1] == '\'') {
            out += u'\'';
            p += 2;
        } else if (c == '\\' && p + 1 < s.size() && s[p + 1] == '\\') {
            out += u'\\';
            p += 2;
        } else if (c == '\\' && s.substr(p, 3) == "\\S\\" && p + 3 < s.size()) {
            out += char16_t((uint8_t(s[p + 3]) + 128) & 0xFF);
            p += 4;
        } else if (c == '\\' && s.substr(p, 3) == "\\X\\" && hexNumber(s, p + 3, 2) >= 0) {
            out += char16_t(hexNumber(s, p + 3, 2));
            p += 5;
        } else if (c == '\\' && (s.substr(p, 4) == "\\X2\\" || s.substr(p, 4) == "\\X4\\")) {
            size_t width = s[p + 2] == '2' ? 4 : 8;
            size_t q = p + 4;
            std::u16string run;
            int64_t n;
            while ((n = hexNumber(s, q, width)) >= 0) {
                if (width == 4)
                    run += char16_t(n);
                else
                    appendCodePoint(run, uint32_t(n));
                q += width;
            }
            if (s.substr(q, 4) != "\\X0\\") {
                out += u'\\'; // not a complete escape: kept as written
                ++p;
                continue;
            }
            out += run;
            p = q + 4;
        } else if (c == '\\' && p + 3 < s.size() && s[p + 1] == 'P' && s[p + 3] == '\\') {
            p += 4; // a code page switch: \S\ stays ISO 8859-1 here
        } else if (uint8_t(c) >= 0x80) {
            appendCodePoint(out, utf8At(s, p));
        } else {
            out += char16_t(c);
            ++p;
        }
    }
    return out;
}

class Parser {
public:
    explicit Parser(File& file) : f_(file), p_(file.content_.data()), end_(p_ + file.content_.size()) {}

    bool run();

private:
    void problem(uint32_t line, std::string message) { f_.problems_.push_back({line, std::move(message)}); }
    void skipSpace();
    bool expect(std::string_view word);
    bool keyword(std::string_view& out);
    bool value(Value& out, int depth);
    bool list(Value& out, int depth);
    bool instance();
    bool headerEntry();
    bool skipToSemicolon();
    bool atEnd() const { return p_ >= end_; }

    File& f_;
    const char* p_;
    const char* end_;
    uint32_t line_ = 1;
    std::vector<Value> scratch_;
    std::string error_;
};

void Parser::skipSpace() {
    while (p_ < end_) {
        char c = *p_;
        if (c == '\n') {
            ++line_;
            ++p_;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++p_;
        } else if (c == '/' && p_ + 1 < end_ && p_[1] == '*') {
            p_ += 2;
            while (p_ < end_ && !(*p_ == '*' && p_ + 1 < end_ && p_[1] == '/')) {
                if (*p_ == '\n')
                    ++line_;
                ++p_;
            }
            p_ = p_ < end_ ? p_ + 2 : end_;
        } else {
            return;
        }
    }
}

bool Parser::expect(std::string_view word) {
    skipSpace();
    if (size_t(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
        return false;
    p_ += word.size();
    return true;
}

bool Parser::keyword(std::string_view& out) {
    skipSpace();
    const char* start = p_;
    if (p_ < end_ && *p_ == '!')
        ++p_;
    while (p_ < end_ && isKeywordChar(*p_))
        ++p_;
    out = std::string_view(start, size_t(p_ - start));
    return !out.empty();
}

bool Parser::list(Value& out, int depth) {
    if (depth > MaxDepth) {
        error_ = "lists nested too deeply";
        return false;
    }
    ++p_; // '('
    size_t mark = scratch_.size();
    skipSpace();
    if (p_ < end_ && *p_ == ')') {
        ++p_;
    } else {
        for (;;) {
            Value item;
            if (!value(item, depth + 1))
                return false;
            scratch_.push_back(item);
            skipSpace();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (p_ < end_ && *p_ == ')') {
                ++p_;
                break;
            }
            error_ = atEnd() ? "unexpected end of file" : "expected ',' or ')'";
            return false;
        }
    }
    out.kind = Kind::List;
    out.items.first = uint32_t(f_.values_.size());
    out.items.size = uint32_t(scratch_.size() - mark);
    f_.values_.insert(f_.values_.end(), scratch_.begin() + std::ptrdiff_t(mark), scratch_.end());
    scratch_.resize(mark);
    return true;
}

bool Parser::value(Value& out, int depth) {
    skipSpace();
    if (atEnd()) {
        error_ = "unexpected end of file";
        return false;
    }
    char c = *p_;
    switch (c) {
    case '$':
        ++p_;
        out.kind = Kind::Null;
        return true;
    case '*':
        ++p_;
        out.kind = Kind::Derived;
        return true;
    case '(':
        return list(out, depth);
    case '#': {
        ++p_;
        auto [next, ec] = std::from_chars(p_, end_, out.ref);
        if (ec != std::errc() || next == p_) {
            error_ = "bad instance reference";
            return false;
        }
        p_ = next;
        out.kind = Kind::Ref;
        return true;
    }
    case '\'': {
        const char* start = ++p_;
        for (;;) {
            const char* q = static_cast<const char*>(std::memchr(p_, '\'', size_t(end_ - p_)));
            if (!q) {
                error_ = "unterminated string";
                p_ = end_;
                return false;
            }
            for (const char* n = p_; n < q; ++n)
                line_ += *n == '\n';
            p_ = q + 1;
            if (p_ < end_ && *p_ == '\'') {
                ++p_; // a doubled quote stands for one
                continue;
            }
            break;
        }
        out.kind = Kind::String;
        out.text = start;
        out.length = uint32_t(p_ - 1 - start);
        return true;
    }
    case '.': {
        const char* start = ++p_;
        while (p_ < end_ && isKeywordChar(*p_))
            ++p_;
        if (p_ >= end_ || *p_ != '.' || p_ == start) {
            error_ = "bad enumeration";
            return false;
        }
        out.kind = Kind::Enum;
        out.text = start;
        out.length = uint32_t(p_ - start);
        ++p_;
        return true;
    }
    case '"': {
        const char* start = ++p_;
        while (p_ < end_ && hexDigit(*p_) >= 0)
            ++p_;
        if (p_ >= end_ || *p_ != '"') {
            error_ = "bad binary value";
            return false;
        }
        out.kind = Kind::Binary;
        out.text = start;
        out.length = uint32_t(p_ - start);
        ++p_;
        return true;
    }
    default:
        break;
    }
    if (c == '-' || c == '+' || (c >= '0' && c <= '9')) {
        const char* start = p_;
        if (*p_ == '+')
            ++p_;
        const char* digits = p_;
        bool real = false;
        for (const char* q = p_ + (*p_ == '-'); q < end_; ++q) {
            char d = *q;
            if (d == '.' || d == 'E' || d == 'e')
                real = true;
            else if (!(d >= '0' && d <= '9') && !((d == '-' || d == '+') && (q[-1] == 'E' || q[-1] == 'e')))
                break;
        }
        std::from_chars_result r;
        if (real) {
            r = std::from_chars(digits, end_, out.real);
            out.kind = Kind::Real;
        } else {
            r = std::from_chars(digits, end_, out.integer);
            out.kind = Kind::Integer;
        }
        if (r.ec != std::errc() || r.ptr == digits) {
            p_ = start;
            error_ = "bad number";
            return false;
        }
        p_ = r.ptr;
        // A real like "1." is complete for STEP; from_chars stops before a lone '.' on some inputs.
        if (p_ < end_ && *p_ == '.' && out.kind == Kind::Real)
            ++p_;
        return true;
    }
    std::string_view name;
    if (keyword(name)) {
        skipSpace();
        if (atEnd() || *p_ != '(') {
            error_ = "expected '(' after " + std::string(name);
            return false;
        }
        if (depth > MaxDepth) {
            error_ = "values nested too deeply";
            return false;
        }
        Value inner;
        if (!list(inner, depth + 1))
            return false;
        // A typed value holds one parameter; its items are already in the table.
        out.kind = Kind::Typed;
        out.text = name.data();
        out.length = uint32_t(name.size());
        out.items = inner.items;
        return true;
    }
    error_ = std::string("unexpected character '") + c + "'";
    return false;
}

bool Parser::skipToSemicolon() {
    while (p_ < end_ && *p_ != ';') {
        if (*p_ == '\n')
            ++line_;
        if (*p_ == '\'') {
            const char* q = static_cast<const char*>(std::memchr(p_ + 1, '\'', size_t(end_ - p_ - 1)));
            if (!q) {
                p_ = end_;
                return false;
            }
            for (const char* n = p_; n < q; ++n)
                line_ += *n == '\n';
            p_ = q;
        }
        ++p_;
    }
    if (p_ >= end_)
        return false;
    ++p_;
    return true;
}

bool Parser::instance() {
    uint32_t line = line_;
    ++p_; // '#'
    Instance inst;
    inst.line = line;
    auto [next, ec] = std::from_chars(p_, end_, inst.number);
    bool ok = ec == std::errc() && next != p_;
    p_ = ok ? next : p_;
    ok = ok && expect("=");
    if (!ok)
        error_ = "bad instance name";
    if (ok) {
        skipSpace();
        Value parameters;
        if (p_ < end_ && *p_ == '(') {
            // A complex instance: typed parts without separators; the first part names it.
            ++p_;
            bool first = true;
            while (ok && (skipSpace(), p_ < end_ && *p_ != ')')) {
                Value part;
                ok = value(part, 1) && part.kind == Kind::Typed;
                if (ok && first) {
                    inst.type = part.view();
                    parameters = part;
                    first = false;
                } else if (!ok && error_.empty()) {
                    error_ = "a complex instance holds typed parts only";
                }
            }
            if (ok && p_ >= end_) {
                error_ = "unexpected end of file";
                ok = false;
            }
            if (ok)
                ++p_;
        } else {
            ok = keyword(inst.type);
            skipSpace();
            if (ok && p_ < end_ && *p_ == '(')
                ok = list(parameters, 0);
            else if (ok) {
                error_ = atEnd() ? "unexpected end of file" : "expected '('";
                ok = false;
            }
        }
        ok = ok && expect(";");
        if (ok) {
            inst.first = parameters.items.first;
            inst.count = parameters.items.size;
        } else if (error_.empty()) {
            error_ = "expected ';'";
        }
    }
    scratch_.clear();
    if (!ok) {
        problem(line, instanceName(inst.number).append(": ").append(error_).append(", instance skipped"));
        error_.clear();
        return skipToSemicolon();
    }
    f_.instances_.push_back(inst);
    return true;
}

bool Parser::headerEntry() {
    uint32_t line = line_;
    std::string_view name;
    Value parameters;
    skipSpace();
    if (!keyword(name) || (skipSpace(), atEnd() || *p_ != '(') || !list(parameters, 0) || !expect(";")) {
        problem(line, "damaged header entry" + (error_.empty() ? "" : ": " + error_));
        error_.clear();
        scratch_.clear();
        return skipToSemicolon();
    }
    auto items = std::span<const Value>(f_.values_.data() + parameters.items.first, parameters.items.size);
    if (name == "FILE_NAME" && items.size() >= 2) {
        if (items[0].kind == Kind::String)
            f_.headerName_ = items[0].view();
        if (items[1].kind == Kind::String)
            f_.headerTimeStamp_ = items[1].view();
    } else if (name == "FILE_SCHEMA" && !items.empty() && items[0].kind == Kind::List) {
        f_.schemaLine_ = line;
        for (uint32_t i = 0; i < items[0].items.size; ++i)
            if (const Value& s = f_.values_[items[0].items.first + i]; s.kind == Kind::String)
                f_.schemas_.push_back(s.view());
    }
    return true;
}

bool Parser::run() {
    // A byte-order mark is tolerated before the magic word.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
        p_ += 3;
    if (!expect("ISO-10303-21") || !expect(";")) {
        problem(line_, "not a STEP file: it does not start with ISO-10303-21;");
        return false;
    }
    f_.values_.reserve(f_.content_.size() / 12);
    f_.instances_.reserve(f_.content_.size() / 60);
    while (true) {
        skipSpace();
        if (atEnd()) {
            problem(line_, "unexpected end of file: the file is truncated");
            return true;
        }
        if (expect("HEADER") && expect(";")) {
            while (skipSpace(), !atEnd() && !expect("ENDSEC"))
                if (!headerEntry())
                    break;
            if (!expect(";")) {
                problem(line_, "unexpected end of file in the header");
                return true;
            }
        } else if (expect("DATA")) {
            // DATA; or, in later editions, DATA(name, schemas);
            Value ignored;
            skipSpace();
            if (!atEnd() && *p_ == '(' && !list(ignored, 0))
                problem(line_, "damaged DATA section header");
            scratch_.clear();
            if (!expect(";")) {
                problem(line_, "expected ';' after DATA");
                skipToSemicolon();
            }
            for (;;) {
                skipSpace();
                if (atEnd()) {
                    problem(line_, "unexpected end of file in the data section: the file is truncated");
                    return true;
                }
                if (*p_ == '#') {
                    if (!instance()) {
                        problem(line_, "unexpected end of file in the data section: the file is truncated");
                        return true;
                    }
                } else if (expect("ENDSEC")) {
                    if (!expect(";"))
                        problem(line_, "expected ';' after ENDSEC");
                    break;
                } else {
                    uint32_t line = line_;
                    if (!skipToSemicolon()) {
                        problem(line, "unexpected text in the data section; the file is truncated");
                        return true;
                    }
                    problem(line, "unexpected text in the data section, skipped");
                }
            }
        } else if (expect("END-ISO-10303-21")) {
            if (!expect(";"))
                problem(line_, "expected ';' after END-ISO-10303-21");
            f_.complete_ = true;
            return true;
        } else {
            uint32_t line = line_;
            if (!skipToSemicolon()) {
                problem(line, "unexpected text outside the sections; the file is truncated");
                return true;
            }
            problem(line, "unexpected text outside the sections, skipped");
        }
    }
}

bool File::parse(std::string content) {
    *this = File();
    content_ = std::move(content);
    bool ok = Parser(*this).run();
    buildIndex();
    return ok;
}

bool File::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *this = File();
        problems_.push_back({0, "cannot open the file"});
        return false;
    }
    in.seekg(0, std::ios::end);
    std::string content(size_t(std::max<std::streamoff>(0, in.tellg())), '\0');
    in.seekg(0);
    in.read(content.data(), std::streamsize(content.size()));
    content.resize(size_t(in.gcount()));
    return parse(std::move(content));
}

void File::buildIndex() {
    uint64_t highest = 0;
    for (const Instance& i : instances_)
        highest = std::max(highest, i.number);
    bool compact = highest <= instances_.size() * 4 + 1024;
    size_t kept = 0; // duplicates are squeezed out in place: the table can be large
    if (compact)
        dense_.assign(size_t(highest) + 1, 0);
    for (size_t at = 0; at < instances_.size(); ++at) {
        const Instance& i = instances_[at];
        bool taken = compact ? dense_[size_t(i.number)] != 0 : sparse_.count(i.number) != 0;
        if (taken) {
            problems_.push_back({i.line, instanceName(i.number).append(" is defined twice; the first is kept")});
            continue;
        }
        if (compact)
            dense_[size_t(i.number)] = uint32_t(kept + 1);
        else
            sparse_[i.number] = uint32_t(kept);
        instances_[kept++] = i;
    }
    instances_.resize(kept);
}

int64_t File::position(uint64_t number) const {
    if (!dense_.empty() || sparse_.empty()) {
        if (number >= dense_.size())
            return -1;
        return int64_t(dense_[size_t(number)]) - 1;
    }
    auto it = sparse_.find(number);
    return it == sparse_.end() ? -1 : int64_t(it->second);
}

} // namespace pelorin::step
