// The expression interpreter: results, errors and warnings.
#include "rules/model/Interpreter.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using interpret::Interpreter;

// Tables of expressions run through the interpreter, which reports success as a bool, writes the
// result through a reference and keeps an error and a warning for the caller to read afterwards.
// Assigned variables live on in an interpreter between evaluations, so the table tests create a
// new one per row. Names it has not assigned itself can come from an outer variable table or from
// a resolver callback. The later tests cover limits, comment delimiters, very long input and the
// process locale.
struct Good {
    const char16_t* text;
    double value;
};

TEST(InterpreterTest, EvaluatesNumbersOperatorsAndStatements) {
    // A sign belongs to the number behind it, so -2^2 is (-2)^2 = 4, while -(2)^2 is -4. Powers
    // group from the right: 2^3^2 = 2^9 = 512. A percentage multiplies what follows it: 5% + 1 is
    // 0.05 * (+1) = 0.05. Blanks inside a number are dropped, and the result is that of the last
    // statement, 0 for an assignment or an empty one.
    const Good cases[] = {
        {u"", 0},
        {u"   ", 0},
        {u"{only a comment}", 0},
        {u"1,5", 1.5},
        {u"1.5", 1.5},
        {u",5", 0.5},
        {u"1 000,25", 1000.25},
        {u"1 2", 12},
        {u"3 + 1 2", 15},
        {u"2e3", 2000},
        {u"2E-3", 0.002},
        {u"007", 7},
        {u"2+3*4", 14},
        {u"(1+2)*3", 9},
        {u"2^3^2", 512},
        {u"2^-1", 0.5},
        {u"-2^2", 4},
        {u"-(2)^2", -4},
        {u"2*-3", -6},
        {u"+4", 4},
        {u"50% 200", 100},
        {u"50%*200", 100},
        {u"200*50%", 100},
        {u"5% + 1", 0.05},
        {u"sin(90)", 1},
        {u"cos(0)", 1},
        {u"sqrt(16)", 4},
        {u"x = 3", 0},
        {u"x = 3; x*2", 6},
        {u"1;2", 2},
        {u"1;", 0},
        {u"1 {note} + 2", 3},
        {u"10-4-3", 3},
        {u"8/2/2", 2},
        {u"a_b:c[1] = 2; a_b:c[1] + 1", 3},
    };
    for (const Good& c : cases) {
        // Starts at -1, so the rows expecting 0 prove that the result was really written.
        double value = -1;
        Interpreter interpreter;
        EXPECT_TRUE(interpreter.evaluate(c.text, value)) << UnicodeString(c.text).toUtf8();
        EXPECT_DOUBLE_EQ(value, c.value) << UnicodeString(c.text).toUtf8();
    }
    double value = 0;
    ASSERT_TRUE(interpret::evaluateExpression(u"sin(30)", value));
    // Angles are in degrees. The sine of 30 degrees is not exact in binary, hence the tolerance.
    EXPECT_NEAR(value, 0.5, 1e-12);
    ASSERT_TRUE(interpret::evaluateExpression(u"ctan(45)", value));
    EXPECT_NEAR(value, 1, 1e-12);
}

// The text is the name or character the error is about, and stays empty for errors that concern no
// particular one.
struct Bad {
    const char16_t* text;
    int code;
    const char16_t* errorText;
};

TEST(InterpreterTest, FailuresRecordTheirErrors) {
    // In 2/0+x the unknown name is reported and not the division by zero. Function names are
    // case-sensitive, so SIN counts as an unknown name.
    const Bad cases[] = {
        {u"1,5,3", 1, u""},       {u"2e", 1, u""},
        {u"2e+", 1, u""},         {u"--3", 1, u""},
        {u"50%", 1, u""},         {u"10/50%", 1, u""},
        {u"2*50% 3", 1, u""},     {u"1 )", 1, u""},
        {u"ctan(0)", 8, u"ctan"}, {u"ctan(180)", 8, u"ctan"},
        {u"10/0", 7, u""},        {u"10/(1-1)", 7, u""},
        {u"2/0+x", 6, u"x"},      {u"SIN(30)", 6, u"SIN"},
        {u"sqrt 4", 4, u"sqrt"},  {u"(1+2", 5, u""},
        {u"#", 2, u"#"},          {u"$", 2, u"$"},
        {u"y", 6, u"y"},
    };
    for (const Bad& c : cases) {
        double value = 0;
        Interpreter interpreter;
        EXPECT_FALSE(interpreter.evaluate(c.text, value)) << UnicodeString(c.text).toUtf8();
        EXPECT_EQ(interpreter.error().code, c.code) << UnicodeString(c.text).toUtf8();
        EXPECT_EQ(interpreter.error().text, c.errorText) << UnicodeString(c.text).toUtf8();
    }
}

TEST(InterpreterTest, NumbersUpTo199CharactersAndLeadingZeroWarning) {
    double value = 0;
    Interpreter interpreter;
    // 199 nines are close to 1e199, well within a double, so the limit concerns the length of the
    // number's text and not its size. The error keeps the first 199 characters.
    EXPECT_TRUE(interpreter.evaluate(UnicodeString(199, u'9'), value));
    EXPECT_FALSE(interpreter.evaluate(UnicodeString(200, u'9'), value));
    EXPECT_EQ(interpreter.error().code, 12);
    EXPECT_EQ(interpreter.error().text, UnicodeString(199, u'9'));

    EXPECT_TRUE(interpreter.evaluate(u"007", value));
    // Leading zeros are only a warning and the value 7 still comes out. The next evaluation clears
    // it, and the single zero in 0.7 does not raise one.
    EXPECT_EQ(interpreter.warning().code, 1);
    EXPECT_EQ(interpreter.warning().text, u"007");
    EXPECT_TRUE(interpreter.evaluate(u"0.7", value));
    EXPECT_EQ(interpreter.warning().code, 0);
}

TEST(InterpreterTest, VariablesStayForLaterEvaluationsAndOuterOnesAreRead) {
    // The interpreter receives a pointer to this table, so the table is declared first and
    // outlives it.
    interpret::Variables outer;
    outer.set(u"width", 4);
    Interpreter interpreter(&outer);
    double value = 0;
    ASSERT_TRUE(interpreter.evaluate(u"h = 2.5", value));
    EXPECT_EQ(interpreter.lastAssigned(), 2.5);
    ASSERT_TRUE(interpreter.evaluate(u"h * width", value));
    EXPECT_EQ(value, 10);

    interpret::Variables locked;
    // The flag forbids changing a name that already has a value; the first set still goes through.
    locked.noRedefinition = 1;
    locked.set(u"a", 1);
    EXPECT_THROW(locked.set(u"a", 2), interpret::Error);

    // The callback returns 0 after writing the value. The 2 for the blocked name ends the
    // evaluation with error 11. It captures nothing, and the last argument is the context pointer
    // handed to it.
    interpreter.setResolver(
        [](const UnicodeString& name, double& out, void*) {
            if (name == u"r")
                return (out = 7, 0);
            return name == u"blocked" ? 2 : 1;
        },
        nullptr);
    ASSERT_TRUE(interpreter.evaluate(u"r + width", value));
    EXPECT_EQ(value, 11);
    EXPECT_FALSE(interpreter.evaluate(u"blocked", value));
    EXPECT_EQ(interpreter.error().code, 11);
}

TEST(InterpreterTest, CommentsUseTheirDelimitersAndAnUnclosedOneEndsTheText) {
    double value = 0;
    Interpreter brackets(nullptr, u"<>");
    ASSERT_TRUE(brackets.evaluate(u"1 <skip> + 1", value));
    EXPECT_EQ(value, 2);
    // One character cannot give both an opening and a closing delimiter, so the braces stay in
    // force.
    Interpreter shortDelimiters(nullptr, u"<");
    ASSERT_TRUE(shortDelimiters.evaluate(u"{x}5", value));
    EXPECT_EQ(value, 5);
    // The closing character is looked for only inside the text itself.
    UnicodeString text = u"2 {never closed";
    // The four characters are a digit, a blank, the opening brace and an n, so the comment runs to
    // the end of the text and 2 remains.
    ASSERT_TRUE(interpret::evaluateExpression(UnicodeString(text.data(), 4), value));
    EXPECT_EQ(value, 2);
    ASSERT_TRUE(interpret::evaluateExpression(text, value));
    EXPECT_EQ(value, 2);
}

TEST(InterpreterTest, LongNamesAndDeepNestingAreSafe) {
    double value = 0;
    UnicodeString name(100000, u'n');
    Interpreter interpreter;
    ASSERT_TRUE(interpreter.evaluate(name + u" = 3; " + name + u" + 1", value));
    EXPECT_EQ(value, 4);
    // Nesting this deep must come back as a failed evaluation; recursing once per parenthesis
    // without a limit could exhaust the stack.
    EXPECT_FALSE(interpreter.evaluate(UnicodeString(100000, u'('), value));
    EXPECT_FALSE(interpreter.evaluate(UnicodeString(50000, u'2') + u"^", value));
}

TEST(InterpreterTest, LeavesTheProcessLocaleAlone) {
    // The pointer returned by setlocale may be overwritten by the next call, so the names are
    // copied into strings.
    std::string before = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_NUMERIC, "C.utf8");
    std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    double value = 0;
    ASSERT_TRUE(interpret::evaluateExpression(u"1,25 + 0.25", value));
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numeric);
    std::setlocale(LC_ALL, before.c_str());
}

} // namespace
