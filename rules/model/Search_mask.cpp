#include "rules/model/Search_mask.h"

namespace predicate {

namespace {

using boost::regex_constants::syntax_option_type;

bool isHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Texts from outside may hold unpaired surrogates, which the matcher refuses with an exception; they
// are taken as U+FFFD, as a text display would show them.
UnicodeString wellFormed(const UnicodeString& text) {
    UnicodeString out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (isHigh(out[i]) && i + 1 < out.size() && isLow(out[i + 1]))
            ++i;
        else if (isHigh(out[i]) || isLow(out[i]))
            out[i] = u'\uFFFD';
    }
    return out;
}

Regex compile(const UnicodeString& text, syntax_option_type options) {
    UnicodeString pattern = wellFormed(text);
    const char16_t* begin = pattern.data();
    return boost::make_u32regex(reinterpret_cast<const UChar*>(begin),
                                reinterpret_cast<const UChar*>(begin + pattern.size()), options);
}

// In a run of wildcards only the number of "?" and whether there is a "*" count; writing the "?" first
// and at most one "*" keeps every hit and spares the matcher runs of ".*?" that backtrack into each
// other.
UnicodeString compactWildcards(const UnicodeString& mask) {
    UnicodeString out;
    out.reserve(mask.size());
    for (size_t i = 0; i < mask.size();) {
        if (mask[i] != u'*' && mask[i] != u'?') {
            out.push_back(mask[i++]);
            continue;
        }
        bool star = false;
        for (; i < mask.size() && (mask[i] == u'*' || mask[i] == u'?'); ++i) {
            if (mask[i] == u'?')
                out.push_back(u'?');
            else
                star = true;
        }
        if (star)
            out.push_back(u'*');
    }
    return out;
}

} // namespace

UnicodeString regexReplace(const UnicodeString& text, const UnicodeString& pattern,
                           const UnicodeString& format) {
    Regex regex = compile(pattern, boost::regex_constants::perl | boost::regex_constants::no_except);
    if (regex.status() != 0)
        return text;
    UnicodeString source = wellFormed(text), replacement = wellFormed(format);
    std::basic_string<UChar> in(reinterpret_cast<const UChar*>(source.data()), source.size());
    std::basic_string<UChar> fmt(reinterpret_cast<const UChar*>(replacement.data()), replacement.size());
    std::basic_string<UChar> out = boost::u32regex_replace(in, regex, fmt);
    return UnicodeString(reinterpret_cast<const char16_t*>(out.data()), out.size());
}

std::unique_ptr<Regex> makeSearchRegex(const UnicodeString& text, bool matchCase, bool wholeWord,
                                       bool isRegularExpression) {
    syntax_option_type options = boost::regex_constants::perl | boost::regex_constants::no_except;
    if (!matchCase)
        options |= boost::regex_constants::icase;
    if (isRegularExpression)
        return std::make_unique<Regex>(compile(text, options));

    UnicodeString pattern =
        regexReplace(compactWildcards(text), u"[[\\\\\\^\\$\\.\\|\\+\\(\\)\\]\\-\\{\\}]", u"\\\\$0");
    pattern = regexReplace(pattern, u"\\?", u".");
    pattern = regexReplace(pattern, u"\\*", u".*?");
    pattern = regexReplace(pattern, u"[ \\t\\xA0]", u"\\\\s");
    if (wholeWord)
        pattern = u"\\b" + pattern + u"\\b";
    return std::make_unique<Regex>(compile(pattern, options));
}

size_t shortestHit(const UnicodeString& mask, size_t enough) {
    // Each character but "*" takes one character of the text (a blank any blank, "?" any character); a
    // surrogate pair is one character.
    size_t count = 0;
    for (size_t i = 0; i < mask.size() && count <= enough; ++i) {
        if (mask[i] == u'*' || (isLow(mask[i]) && i > 0 && isHigh(mask[i - 1])))
            continue;
        ++count;
    }
    return count;
}

bool regexSearch(const Regex& regex, const UnicodeString& text) {
    if (regex.status() != 0 || regex.empty())
        return false;
    auto search = [&](const UnicodeString& subject) {
        const UChar* begin = reinterpret_cast<const UChar*>(subject.data());
        return boost::u32regex_search(begin, begin + subject.size(), regex);
    };
    try {
        try {
            return search(text);
        } catch (const std::out_of_range&) {
            return search(wellFormed(text)); // an unpaired surrogate; rarely, so no copy up front
        }
    } catch (const std::runtime_error&) {
        // A search too complex for the matcher's bounds finds nothing rather than failing the caller.
        return false;
    }
}

} // namespace predicate
