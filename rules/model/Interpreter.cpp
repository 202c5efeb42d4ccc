/*
 * Evaluates arithmetic text by recursive descent, computing the result while parsing instead of
 * building a tree. evaluate resets the state and calls statements, which descends through
 * expression, term, power, primary and factor. These methods share token_: each expects its first
 * token there already and, on success, leaves the first token it did not use. Failures are
 * recorded in error_ while the methods return 0, so a returned 0 proves nothing and evaluate
 * judges success by the error code.
 */
#include "rules/model/Interpreter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace interpret {

namespace {

// Other must stay 0, because makeClasses leaves the entries it does not set at zero.
enum CharClass : uint8_t { Other, Blank, Digit, Letter };

constexpr std::array<uint8_t, 256> makeClasses() {
    std::array<uint8_t, 256> classes{};
    for (int c = 9; c <= 13; ++c)
        classes[c] = Blank;
    classes[32] = Blank;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] = Digit;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] = Letter;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] = Letter;
    for (int c = 128; c <= 255; ++c)
        classes[c] = Letter;
    // 160 and 183 lie inside the letter range filled above, so they have to be set after that
    // loop.
    classes[160] = Blank;
    classes[183] = Blank;
    return classes;
}

constexpr std::array<uint8_t, 256> classes = makeClasses();

// Only the low byte counts: U+0142 is classed like 0x42, the letter B, and U+0130 like the digit
// 0.
uint8_t classOf(char16_t c) {
    return classes[c & 0xFF];
}

// Indexed by token kind, so the order must match Sqrt to Ctan at the start of TokenKind.
constexpr const char16_t* functionWords[] = {u"sqrt", u"sin", u"cos", u"tan", u"ctan"};

// Numbers longer than this are refused (error 12).
constexpr size_t maxNumberLength = 199;
// Deeper nesting than this is refused instead of exhausting the stack.
constexpr int maxDepth = 500;

constexpr double pi = 3.141592653589793;

// The number text holds only ASCII digits, ".", "e", "E", "+" and "-" except for characters whose low
// byte classed them as digits; those end the conversion, as the C library's conversion would.
double convertNumber(const UnicodeString& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text)
        narrow.push_back(c < 0x80 ? char(c) : '\x01');
    double value = 0;
    auto [end, ec] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    // from_chars leaves value untouched when out of range, so the exponent's sign tells the two
    // cases apart: "1e-400" becomes 0 and "1e400" infinity.
    if (ec == std::errc::result_out_of_range) {
        size_t e = narrow.find_first_of("eE");
        bool tiny = e != std::string::npos && e + 1 < narrow.size() && narrow[e + 1] == '-';
        return tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return ec == std::errc() ? value : 0.0;
}

} // namespace

// The code is the index into the table, so messages must keep their places; a code past the end
// gives an empty text.
const char16_t* errorMessage(uint8_t code) {
    static constexpr const char16_t* messages[] = {
        u"",
        u"Błąd syntaktyczny",
        u"Nieznany operator arytmetyczny: %s",
        u"Nieznana funkcja: %s",
        u"Niepoprawny zapis funkcji: %s()",
        u"Brak nawiasu ')'",
        u"Niezdefiniowana zmienna: %s",
        u"Dzielenie przez zero",
        u"Błędny argument funkcji: %s(%lf)",
        u"Nieznany błąd w wyrażeniu",
        u"Redefiniowana zmienna: %s",
        u"Zmienna %s jest zablokowana",
        u"Niewłaściwy zapis liczby: %s",
        u"Błędne odwołanie do pozycji: %s",
        u"Odwołanie do nieaktywnej pozycji: %s",
        u"Brak nawiasu ']'",
    };
    return code < std::size(messages) ? messages[code] : u"";
}

const char16_t* warningMessage(uint8_t code) {
    return code == 1 ? u"Prawdopodobnie błędny zapis liczby: %s" : u"";
}

void Variables::set(const UnicodeString& name, double value) {
    auto it = items_.find(name);
    if (it == items_.end()) {
        items_.emplace(name, Variable{value, name});
        return;
    }
    // The exception passes through the parser and is caught in evaluate, which stores it as the
    // error.
    if (noRedefinition)
        throw Error{10, name, 0};
    it->second.number = value;
}

bool Variables::get(const UnicodeString& name, double& value) const {
    auto it = items_.find(name);
    if (it == items_.end())
        return false;
    value = it->second.number;
    return true;
}

// Only the first two characters of the delimiters are used; a shorter text falls back to braces.
Interpreter::Interpreter(const Variables* outer, const UnicodeString& commentDelimiters) : outer_(outer) {
    const UnicodeString& delimiters = commentDelimiters.size() >= 2 ? commentDelimiters : u"{}";
    commentOpen_ = delimiters[0];
    commentClose_ = delimiters[1];
}

// Variables in own_ are not cleared, so assignments from one call remain visible to the next on
// the same interpreter. On failure value may still have been overwritten.
bool Interpreter::evaluate(const UnicodeString& text, double& value) {
    error_ = Error{};
    warning_ = Warning{};
    lastAssigned_ = 0;
    if (text.empty()) {
        value = 0;
        return true;
    }
    text_ = text;
    position_ = 0;
    // An evaluation that stopped early may have left a pushed token, which would otherwise be read
    // as the first token of this text.
    hasPushed_ = false;
    token_ = Token{};
    depth_ = 0;
    try {
        value = statements();
    } catch (const Error& e) {
        error_ = e;
    } catch (...) {
        record(9);
    }
    text_.clear();
    return error_.code == 0;
}

void Interpreter::record(uint8_t code, const UnicodeString& text) {
    error_ = Error{code, text, 0};
}

// There is one slot only: a pushed token must be read again before another is pushed, or it is
// lost.
void Interpreter::ungetToken() {
    pushed_ = token_;
    hasPushed_ = true;
}

// On false an error has been recorded and token_ still holds the previous token, so callers must
// return without treating it as new input.
bool Interpreter::nextToken() {
    if (hasPushed_) {
        token_ = std::move(pushed_);
        hasPushed_ = false;
        return true;
    }
    // Loops because blanks and further comments may follow a comment.
    for (;;) {
        while (position_ < text_.size() && classOf(text_[position_]) == Blank)
            ++position_;
        if (position_ < text_.size() && text_[position_] == commentOpen_) {
            // A comment that is never closed ends at the end of the text.
            size_t close = text_.find(commentClose_, position_ + 1);
            position_ = close == UnicodeString::npos ? text_.size() : close + 1;
            continue;
        }
        break;
    }
    if (position_ >= text_.size()) {
        token_ = Token{EndOfText, {}, 0};
        return true;
    }
    char16_t c = text_[position_];
    uint8_t cls = classOf(c);
    if (cls == Letter) {
        size_t start = position_;
        while (position_ < text_.size()) {
            char16_t d = text_[position_];
            uint8_t dc = classOf(d);
            if (dc != Letter && dc != Digit && d != u'_' && d != u'[' && d != u']' && d != u':')
                break;
            // A closing bracket is taken into the word and ends it, so "ab[1]c" yields "ab[1]" and
            // then "c".
            ++position_;
            if (d == u']')
                break;
        }
        Token word{NameToken, text_.substr(start, position_ - start), 0};
        // Whole words are compared with case, so "Sin" or "sin2" remains an ordinary name.
        for (uint8_t kind = Sqrt; kind <= Ctan; ++kind)
            if (word.text == functionWords[kind])
                word.kind = kind;
        token_ = std::move(word);
        return true;
    }
    if (cls == Digit || c == u'.' || c == u',')
        return scanNumber();
    static constexpr std::pair<char16_t, uint8_t> operators[] = {
        {u'%', Percent}, {u'(', Open},   {u')', Close},     {u'*', Times},  {u'+', Plus},
        {u'-', Minus},   {u'/', Divide}, {u';', Semicolon}, {u'=', Assign}, {u'^', Caret},
    };
    for (auto [op, kind] : operators)
        if (c == op) {
            ++position_;
            token_ = Token{kind, {}, 0};
            return true;
        }
    // The character is stepped over so that the readers above always move on.
    ++position_;
    record(2, UnicodeString(1, c));
    return false;
}

bool Interpreter::store(char16_t c) {
    if (number_.size() >= maxNumberLength) {
        record(12, number_);
        return false;
    }
    number_.push_back(c);
    return true;
}

bool Interpreter::scanNumber() {
    number_.clear();
    bool separator = false;
    while (position_ < text_.size()) {
        char16_t c = text_[position_];
        // Blanks inside a number are skipped, so "1 234,5" reads as 1234.5 and "2 3" as 23.
        if (classOf(c) == Blank || c == groupSeparator_) {
            ++position_;
            continue;
        }
        if (c == u',' || c == u'.') {
            ++position_;
            // Point and comma count as the same separator, so a second one of either kind is a
            // syntax error: "1.234,5" is refused.
            if (separator) {
                record(1);
                return false;
            }
            separator = true;
            if (!store(u'.'))
                return false;
            continue;
        }
        if (classOf(c) != Digit)
            break;
        ++position_;
        if (!store(c))
            return false;
    }
    if (position_ < text_.size() && (text_[position_] == u'E' || text_[position_] == u'e')) {
        auto digitAt = [&](size_t i) {
            return i < text_.size() && classOf(text_[i]) == Digit;
        };
        size_t next = position_ + 1;
        bool signed_ = next < text_.size() && (text_[next] == u'+' || text_[next] == u'-');
        // An "e" after the digits must begin an exponent; "2e" and "2e+" are errors, not a number
        // followed by a name.
        if (!(digitAt(next) || (signed_ && digitAt(next + 1)))) {
            position_ = next;
            record(1);
            return false;
        }
        if (!store(text_[position_++]))
            return false;
        if (signed_ && !store(text_[position_++]))
            return false;
        while (digitAt(position_))
            if (!store(text_[position_++]))
                return false;
    }
    // "007" still evaluates to 7 and only sets the warning; "0,5" does not, since its second
    // character is the separator.
    if (number_.size() >= 2 && number_[0] == u'0' && classOf(number_[1]) == Digit)
        warning_ = Warning{1, number_};
    token_ = Token{NumberToken, number_, convertNumber(number_)};
    return true;
}

// Each semicolon starts another statement and only the last value survives. After a final
// semicolon the empty statement gives 0, so "5;" yields 0.
double Interpreter::statements() {
    double value = 0;
    do {
        if (!nextToken())
            return 0;
        value = statement();
    } while (token_.kind == Semicolon);
    if (token_.kind == EndOfText)
        return value;
    // A token left over after a full statement, as in "2)", is a syntax error, but it must not
    // replace an error that is already recorded.
    if (error_.code == 0)
        record(1);
    return 0;
}

double Interpreter::statement() {
    if (token_.kind == EndOfText)
        return 0;
    if (token_.kind == NameToken) {
        // Telling an assignment from an expression takes one token of lookahead. Without "=", that
        // token is pushed back and the name restored, so expression starts where statement did. An
        // assignment itself yields 0: "a=5" gives 0, "a=5;a*2" gives 10.
        Token nameToken = token_;
        if (!nextToken())
            return 0;
        if (token_.kind == Assign) {
            if (!nextToken())
                return 0;
            double value = expression();
            own_.set(nameToken.text, value);
            lastAssigned_ = value;
            return 0;
        }
        ungetToken();
        token_ = std::move(nameToken);
    }
    return expression();
}

// The loop groups from the left: 10-4-3 is 3.
double Interpreter::expression() {
    double value = term();
    while (token_.kind == Plus || token_.kind == Minus) {
        bool plus = token_.kind == Plus;
        if (!nextToken())
            return 0;
        double right = term();
        value = plus ? value + right : value - right;
    }
    return value;
}

double Interpreter::term() {
    double value = power();
    if (token_.kind == Percent) {
        value *= 0.01;
        if (!nextToken())
            return 0;
        // A percentage directly followed by a factor multiplies it: "50% 200".
        if (token_.kind != Times) {
            // The factor goes back into the slot and a Times stands in for the missing sign, so
            // the loop below computes 0.5 * 200 = 100.
            ungetToken();
            token_ = Token{Times, {}, 0};
        }
    }
    while (token_.kind == Times || token_.kind == Divide) {
        bool times = token_.kind == Times;
        if (!nextToken())
            return 0;
        double right = power();
        if (times) {
            // A percent sign after a right-hand factor scales that factor alone: 200*50% is 100.
            if (token_.kind == Percent) {
                right *= 0.01;
                if (!nextToken())
                    return 0;
            }
            value *= right;
        } else {
            if (right == 0) {
                record(7);
                return 0;
            }
            value /= right;
        }
    }
    return value;
}

double Interpreter::power() {
    // Parentheses, function arguments and chained powers all recurse through this method, so
    // counting here bounds the nesting.
    if (depth_ >= maxDepth) {
        record(9);
        return 0;
    }
    ++depth_;
    double base = primary();
    if (token_.kind == Caret) {
        if (!nextToken()) {
            --depth_;
            return 0;
        }
        // Recursing for the exponent groups from the right: 2^3^2 is 2^9 = 512.
        base = std::pow(base, power());
    }
    --depth_;
    return base;
}

double Interpreter::primary() {
    if (token_.kind != Open)
        return factor();
    if (!nextToken())
        return 0;
    double value = expression();
    if (token_.kind != Close) {
        record(5);
        return 0;
    }
    if (!nextToken())
        return 0;
    return value;
}

double Interpreter::factor() {
    switch (token_.kind) {
    case Plus:
    case Minus: {
        bool minus = token_.kind == Minus;
        if (!nextToken())
            return 0;
        double value;
        // Relies on TokenKind listing functions, names and numbers up to NumberToken. A sign binds
        // tighter than a power before a number but not before a parenthesis: -2^2 is 4, -(2)^2 is
        // -4. A second sign, as in "--2", is an error.
        if (token_.kind <= NumberToken)
            value = factor();
        else if (token_.kind == Open)
            value = power();
        else {
            record(1);
            return 0;
        }
        // Leaves zero unnegated, so that "-0" does not produce a negative zero.
        return minus && value != 0 ? -value : value;
    }
    case NumberToken: {
        double value = token_.number;
        if (!nextToken())
            return 0;
        return value;
    }
    case NameToken:
        return name();
    case Sqrt:
    case Sin:
    case Cos:
    case Tan:
    case Ctan:
        return function();
    default:
        record(1);
        return 0;
    }
}

double Interpreter::name() {
    double value = 0;
    // The interpreter's own variables come first, then the resolver, then the outer variables.
    // Resolver answers 2 to 5 end the search with an error, while 1 lets it go on to outer_.
    bool found = own_.get(token_.text, value);
    if (!found && resolver_) {
        switch (resolver_(token_.text, value, resolverData_)) {
        case 0:
            found = true;
            break;
        case 2:
            record(11, token_.text);
            return 0;
        case 3:
            record(13, token_.text);
            return 0;
        case 4:
            record(14, token_.text);
            return 0;
        case 5:
            record(15, token_.text);
            return 0;
        default:
            break;
        }
    }
    if (!found && outer_)
        found = outer_->get(token_.text, value);
    if (!found) {
        record(6, token_.text);
        return 0;
    }
    if (!nextToken())
        return 0;
    return value;
}

double Interpreter::function() {
    // Kind and word are copied because the next nextToken replaces token_.
    uint8_t kind = token_.kind;
    UnicodeString word = token_.text;
    if (!nextToken())
        return 0;
    if (token_.kind != Open) {
        record(4, word);
        return 0;
    }
    if (!nextToken())
        return 0;
    double argument = expression();
    if (token_.kind != Close) {
        record(5);
        return 0;
    }
    if (!nextToken())
        return 0;
    // Arguments are in degrees while angleFactor_ is 1; sqrt uses the plain argument instead.
    double angle = argument * angleFactor_ * pi / 180;
    switch (kind) {
    case Sqrt:
        return std::sqrt(argument);
    case Sin:
        return std::sin(angle);
    case Cos:
        return std::cos(angle);
    case Tan:
        return std::tan(angle);
    default: {
        double tangent = std::tan(angle);
        // Rounding leaves the tangent of 180 degrees near 1e-16 instead of 0, so a tolerance is
        // needed to catch the poles.
        if (std::fabs(tangent) < 1e-12) {
            error_ = Error{8, u"ctan", 0};
            return 0;
        }
        return 1 / tangent;
    }
    }
}

// With no resolver and no outer variables, only names assigned within the text resolve: "a=2;a*3"
// gives 6, "a*3" fails with error 6.
bool evaluateExpression(const UnicodeString& text, double& value) {
    Interpreter interpreter;
    return interpreter.evaluate(text, value);
}

} // namespace interpret
