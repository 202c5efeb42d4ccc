/*
 * Compares and prints the values of report cells, and counts and clears the rows of a sheet.
 * Printing and comparing share one rounding of numbers, so numbers that read alike also count as
 * equal keys. Comparing goes by kind first and looks at the content only within one kind. The row
 * count is kept after the first counting until the reset drops it.
 */
#include "report/Sheet.h"

#include "platform/vcl/Sysutils.h"
#include "zk/util/Zkstr.h"

#include <cmath>
#include <memory>
#include <unicode/coll.h>

namespace xls {

namespace {

// The user's collation, case significant: the stand-in's user has English regional settings.
const icu::Collator* collator() {
    static const std::unique_ptr<icu::Collator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getEnglish(), status));
        // Without a collator the pointer stays null, and textLess then compares by code units
        // alone.
        if (U_FAILURE(status))
            c.reset();
        else
            c->setStrength(icu::Collator::TERTIARY);
        return c;
    }();
    return instance.get();
}

// Texts that collate alike are told apart by their code units, so that different texts stay different
// keys.
bool textLess(const UnicodeString& a, const UnicodeString& b) {
    if (const icu::Collator* c = collator()) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result =
            c->compare(reinterpret_cast<const UChar*>(a.data()), int32_t(a.size()),
                       reinterpret_cast<const UChar*>(b.data()), int32_t(b.size()), status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL)
            return result == UCOL_LESS;
    }
    return a < b;
}

int group(int32_t kind) {
    switch (kind) {
    case Value::Number:
        return 1;
    case Value::Boolean:
        return 2;
    case Value::Text:
        return 3;
    default:
        return 0;
    }
}

// 0.1234561 and 0.1234564 both become 0.123456, so they print the same and neither sorts before
// the other.
double shown(double number) {
    return round_to_decimals(number, 6);
}

} // namespace

UnicodeString Value::displayText() const {
    switch (kind) {
    case Text:
        return text;
    case Number:
        return FloatToStr(shown(number));
    case Boolean:
        return number != 0 ? u"yes" : u"no";
    default:
        return {};
    }
}

bool Value::operator<(const Value& other) const {
    int a = group(kind), b = group(other.kind);
    if (a != b)
        return a < b;
    switch (a) {
    case 1: {
        double x = shown(number), y = shown(other.number);
        // NaN compares false with any number and would pass for equal to all of them, which breaks
        // a sort. Here it comes before the numbers, and two NaN are equal.
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && !std::isnan(y);
        return x < y;
    }
    case 2:
        return (number != 0) < (other.number != 0);
    case 3:
        return textLess(text, other.text);
    default:
        return false;
    }
}

int32_t Sheet::rowCount() {
    // 0 stands for not counted yet, so an empty sheet is walked again at each call. The root
    // itself is not counted.
    if (cachedRowCount != 0)
        return cachedRowCount;
    int32_t counted = 0;
    for (const Smp_Node* node = root.first_child; node; node = node->next_in_tree()) {
        if (node == &root)
            break;
        ++counted;
    }
    cachedRowCount = counted;
    return counted;
}

void Sheet::reset() {
    root.delete_children();
    root.cells.clear();
    root.label = Cell{};
    root.count = Cell{};
    root.objectColor = NoColor;
    root.summaryRow = nullptr;
    root.spacingRow = nullptr;
    columns.clear();
    cachedRowCount = 0;
}

} // namespace xls
