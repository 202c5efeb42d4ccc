/*
 * Turns what a user types into a compiled expression and searches texts with it. makeSearchRegex
 * takes the text as a regular expression or translates it as a mask, using regexReplace for each
 * step of the translation. Syntax errors do not throw: they stay in the regex's status, which
 * regexReplace and regexSearch check before use.
 */
#include "rules/Search_mask.h"

namespace predicate {

namespace {

using boost::regex_constants::syntax_option_type;

Regex compile(const UnicodeString& pattern, syntax_option_type options) {
    const char16_t* begin = pattern.data();
    return boost::make_u32regex(reinterpret_cast<const UChar*>(begin),
                                reinterpret_cast<const UChar*>(begin + pattern.size()), options);
}

} // namespace

UnicodeString regexReplace(const UnicodeString& text, const UnicodeString& pattern,
                           const UnicodeString& format) {
    Regex regex = compile(pattern, boost::regex_constants::perl | boost::regex_constants::no_except);
    if (regex.status() != 0)
        return text;
    std::basic_string<UChar> in(reinterpret_cast<const UChar*>(text.data()), text.size());
    std::basic_string<UChar> fmt(reinterpret_cast<const UChar*>(format.data()), format.size());
    std::basic_string<UChar> out = boost::u32regex_replace(in, regex, fmt);
    return UnicodeString(reinterpret_cast<const char16_t*>(out.data()), out.size());
}

std::unique_ptr<Regex> makeSearchRegex(const UnicodeString& text, bool matchCase, bool wholeWord,
                                       bool isRegularExpression) {
    syntax_option_type options = boost::regex_constants::perl | boost::regex_constants::no_except;
    if (!matchCase)
        options |= boost::regex_constants::icase;
    // A regular expression is compiled as typed; wholeWord affects masks only. The result is never
    // null, but its status may hold an error.
    if (isRegularExpression)
        return std::make_unique<Regex>(compile(text, options));

    // Escaping comes first, or it would also escape what the later steps insert. It leaves ? and *
    // alone for those steps: "3.5*" becomes "3\.5*" and then "3\.5.*?".
    UnicodeString pattern = regexReplace(text, u"[[\\\\\\^\\$\\.\\|\\+\\(\\)\\]\\-\\{\\}]", u"\\\\$0");
    pattern = regexReplace(pattern, u"\\?", u".");
    pattern = regexReplace(pattern, u"\\*", u".*?");
    pattern = regexReplace(pattern, u"[ \\t\\xA0]", u"\\\\s");
    // The word boundaries let "beam" find "beam 3" but not "beams".
    if (wholeWord)
        pattern = u"\\b" + pattern + u"\\b";
    return std::make_unique<Regex>(compile(pattern, options));
}

bool regexSearch(const Regex& regex, const UnicodeString& text) {
    if (regex.status() != 0 || regex.empty())
        return false;
    const UChar* begin = reinterpret_cast<const UChar*>(text.data());
    try {
        return boost::u32regex_search(begin, begin + text.size(), regex);
    } catch (const std::runtime_error&) {
        // A search too complex for the matcher's bounds finds nothing rather than failing the caller.
        return false;
    }
}

} // namespace predicate
