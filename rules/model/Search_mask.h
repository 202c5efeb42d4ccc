// Search masks: a wildcard pattern ("*" any run, "?" any one character) turned into a compiled
// wide-character regular expression, and the replacement routine the conversion is built from.
#pragma once

#include "platform/vcl/Ustring.h"

#include <boost/regex/icu.hpp>
#include <memory>

namespace predicate {

using Regex = boost::u32regex;

// A new expression for the mask. A bad pattern (only possible when isRegularExpression is set) gives an
// expression that finds nothing; no error is raised.
std::unique_ptr<Regex> makeSearchRegex(const UnicodeString& text, bool matchCase, bool wholeWord,
                                       bool isRegularExpression);

// The fewest characters a text must hold for the mask (no regular expression) to be found in it, counted
// no further than past `enough`: a mask that no searched text is long enough for finds nothing, and need
// not be compiled (a long typed mask would otherwise be compiled again at each key).
size_t shortestHit(const UnicodeString& mask, size_t enough);

// Replaces every match of the pattern (Perl syntax, case significant) by the Perl-style format.
UnicodeString regexReplace(const UnicodeString& text, const UnicodeString& pattern,
                           const UnicodeString& format);

// Whether the expression finds a hit anywhere in the text; a failed expression, and a search beyond
// the matcher's complexity bounds, find nothing.
bool regexSearch(const Regex& regex, const UnicodeString& text);

} // namespace predicate
