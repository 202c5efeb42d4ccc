// The expression interpreter through which rules read texts as numbers: statements of arithmetic with
// decimal comma or point, percentages, powers, degree trigonometry, variables and brace comments.
#pragma once

#include "platform/vcl/Ustring.h"

#include <cstdint>
#include <map>

namespace interpret {

enum TokenKind : uint8_t {
    Sqrt,
    Sin,
    Cos,
    Tan,
    Ctan,
    NameToken,
    NumberToken,
    Plus,
    Minus,
    Times,
    Divide,
    Caret,
    Percent,
    Assign,
    Open,
    Close,
    Semicolon,
    EndOfText,
};

struct Token {
    uint8_t kind = EndOfText;
    UnicodeString text;
    double number = 0;
};

// An evaluation error; also the exception that a redefined variable raises.
struct Error {
    uint8_t code = 0;
    UnicodeString text;
    double value = 0;
};

struct Warning {
    uint8_t code = 0; // 1: a number written with a leading zero
    UnicodeString text;
};

struct Variable {
    double number = 0;
    UnicodeString text;
};

class Variables {
public:
    // Raises Error 10 for an existing name when redefinition is forbidden.
    void set(const UnicodeString& name, double value);
    bool get(const UnicodeString& name, double& value) const;

    uint8_t noRedefinition = 0;

private:
    std::map<UnicodeString, Variable> items_;
};

// Answers: 0 found, 1 not resolved here, 2..5 the errors 11, 13, 14, 15.
using NameResolver = int (*)(const UnicodeString& name, double& value, void* userData);

// The message format of an error or warning code (printf-style, "%s" the error's text).
const char16_t* errorMessage(uint8_t code);
const char16_t* warningMessage(uint8_t code);

class Interpreter {
public:
    // Numbers are converted without the process locale, so the interpreter leaves the locale alone.
    explicit Interpreter(const Variables* outer = nullptr, const UnicodeString& commentDelimiters = u"{}");

    // True when no error was recorded; the value is then the result of the last statement.
    bool evaluate(const UnicodeString& text, double& value);

    const Error& error() const { return error_; }
    const Warning& warning() const { return warning_; }
    double lastAssigned() const { return lastAssigned_; }
    const Variables& variables() const { return own_; }
    void setResolver(NameResolver resolver, void* userData) {
        resolver_ = resolver;
        resolverData_ = userData;
    }

private:
    bool nextToken();
    void ungetToken();
    bool scanNumber();
    bool store(char16_t c);
    void record(uint8_t code, const UnicodeString& text = {});

    double statements();
    double statement();
    double expression();
    double term();
    double power();
    double primary();
    double factor();
    double name();
    double function();

    Token token_;
    UnicodeString text_;
    size_t position_ = 0;
    double angleFactor_ = 1.0;
    char16_t groupSeparator_ = u' ';
    Token pushed_;
    bool hasPushed_ = false;
    Error error_;
    Warning warning_;
    Variables own_;
    const Variables* outer_ = nullptr;
    NameResolver resolver_ = nullptr;
    void* resolverData_ = nullptr;
    double lastAssigned_ = 0;
    char16_t commentOpen_ = u'{';
    char16_t commentClose_ = u'}';
    UnicodeString number_;
    int depth_ = 0;
};

// Evaluates one text with a fresh interpreter; on false the value is not to be used.
bool evaluateExpression(const UnicodeString& text, double& value);

} // namespace interpret
