// The host's call log: arguments kept raw and made into texts when read, in the order and form they came,
// across the blocks the log fills and with texts larger than a block.
#include "platform/pelorin/Host.h"

#include <gtest/gtest.h>

namespace {

using pelorin::CallLog;

TEST(CallLog, EveryKindOfArgumentReadsAsTheLogPrintsIt) {
    CallLog log;
    int32_t id = 3;
    uint64_t object = 18446744073709551615ull;
    const char16_t* none = nullptr;
    const char* unit = "m2";
    int dummy = 0;
    log.add("f", id, object, u"W\u00e4nde", none, unit, static_cast<const char*>(nullptr), 2.5, -1e308, true,
            false, &dummy, static_cast<const void*>(nullptr), std::string("as is"), int8_t(-7));
    log.add("g");
    log.add("h", std::string(), 1); // an empty first argument takes no separator, as ever
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].name, "f");
    EXPECT_EQ(log[0].arguments,
              "3, 18446744073709551615, \"W\xC3\xA4nde\", null, \"m2\", null, 2.5, -1e+308, "
              "true, false, ptr, null, as is, -7");
    EXPECT_EQ(log[1].name, "g");
    EXPECT_EQ(log[1].arguments, "");
    EXPECT_EQ(log.back().arguments, "1");
}

TEST(CallLog, ManyCallsAndLongTextsComeBackWholeAndInOrder) {
    CallLog log;
    std::u16string longText(700000, u'x'); // more than a block
    const size_t calls = 60000;
    for (size_t i = 0; i < calls; ++i) {
        if (i == 12345)
            log.add("long", longText.c_str());
        log.add("put", i, u"Metrolis", u"Description of the data row", 0.5 * double(i));
    }
    EXPECT_EQ(log.size(), calls + 1);
    auto taken = log.take();
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(taken.size(), calls + 1);
    EXPECT_EQ(taken[12345].name, "long");
    EXPECT_EQ(taken[12345].arguments, "\"" + std::string(700000, 'x') + "\"");
    for (size_t i = 0, at = 0; i < calls; ++i, ++at) {
        if (i == 12345)
            ++at;
        std::string half = std::to_string(i / 2) + (i % 2 ? ".5" : "");
        ASSERT_EQ(taken[at].arguments,
                  std::to_string(i) + ", \"Metrolis\", \"Description of the data row\", " + half)
            << i;
    }
    // Read part-way, the log goes on after what it formatted.
    log.add("a", 1);
    EXPECT_EQ(log.back().arguments, "1");
    log.add("b", 2);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].name, "b");
    log.clear();
    EXPECT_TRUE(log.empty());
}

// A text that comes again is kept once: what comes back must be each call's own text, whether texts
// repeat, change every call, or have the same bytes as a text of another kind.
TEST(CallLog, TextsThatRepeatComeBackAsEachCallHadThem) {
    CallLog log;
    const size_t calls = 5000; // distinct texts beyond what the log keeps at hand
    for (size_t i = 0; i < calls; ++i) {
        std::string unique = "row " + std::to_string(i);
        log.add("put", unique.c_str(), "m2", u"Metrolis", std::string(i % 3 ? "x" : "y"));
        if (i % 1000 == 0)
            log.add("same bytes", "ab", u"\u6261"); // its UTF-16 bytes are those of "ab"
    }
    auto taken = log.take();
    ASSERT_EQ(taken.size(), calls + 5);
    for (size_t i = 0, at = 0; i < calls; ++i, ++at) {
        ASSERT_EQ(taken[at].arguments,
                  "\"row " + std::to_string(i) + "\", \"m2\", \"Metrolis\", " + (i % 3 ? "x" : "y"))
            << i;
        if (i % 1000 == 0) {
            ASSERT_EQ(taken[++at].arguments, "\"ab\", \"\xE6\x89\xA1\"");
        }
    }
    // After a read the texts kept go; those that come again are kept anew.
    log.add("again", "m2", u"Metrolis");
    EXPECT_EQ(log.back().arguments, "\"m2\", \"Metrolis\"");
}

} // namespace
