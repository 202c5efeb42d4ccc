// The process's pool of interned texts.
#include "objects/values/String_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StringPoolTest, EqualTextsShareOneCopy) {
    ZK::StringPool pool(1024);
    std::u16string a = u"Wall", b = u"Wall";
    const char16_t* p = pool.intern(a.c_str(), 4);
    EXPECT_EQ(pool.intern(b.c_str(), 4), p);
    EXPECT_NE(p, a.c_str());
    EXPECT_EQ(std::u16string(p), u"Wall");
    EXPECT_NE(pool.intern(u"Slab", 4), p);
    EXPECT_EQ(pool.size(), 2u);
}

TEST(StringPoolTest, NullAndEmptyTextsAreTheConstantEmptyText) {
    ZK::StringPool pool(1024);
    EXPECT_EQ(pool.intern(nullptr, 0), ZK::StringPool::emptyText());
    EXPECT_EQ(pool.intern(u"", 0), ZK::StringPool::emptyText());
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.chunkCount(), 0);
}

TEST(StringPoolTest, ChunkBoundaries) {
    ZK::StringPool pool(2097152);
    std::u16string big(1048575, u'x');
    const char16_t* p = pool.copy(big.c_str(), -1);
    EXPECT_EQ(pool.chunkCount(), 1);
    EXPECT_EQ(p[1048575], 0);
    pool.copy(u"a", 1);
    EXPECT_EQ(pool.chunkCount(), 2); // the chunk ends exactly after the big text

    ZK::StringPool exact(2097152);
    exact.allocate(2097148);
    EXPECT_EQ(exact.chunkCount(), 1);
    exact.copy(u"a", 1); // 4 bytes would end exactly at the chunk's end
    EXPECT_EQ(exact.chunkCount(), 2);
    exact.allocate(2097147);
    EXPECT_EQ(exact.chunkCount(), 2);

    ZK::StringPool oversized(64);
    oversized.allocate(1000); // an enlarged chunk is full after its request
    oversized.allocate(2);
    EXPECT_EQ(oversized.chunkCount(), 2);
}

TEST(StringPoolTest, TextsSurviveGrowthAndReinit) {
    ZK::StringPool pool(16);
    std::vector<const char16_t*> pooled;
    for (int i = 0; i < 100; ++i) {
        std::u16string t = u"text" + std::u16string(size_t(i % 7), u'a') + char16_t(u'0' + i % 10);
        pooled.push_back(pool.intern(t.c_str(), int32_t(t.size())));
    }
    pool.init(16);
    EXPECT_EQ(std::u16string(pooled[99]), u"text" + std::u16string(1, u'a') + u"9");
}

TEST(StringPoolTest, EveryTextIsFoundAgainAfterTheIndexGrows) {
    ZK::StringPool pool(4096);
    std::vector<std::u16string> texts;
    std::vector<const char16_t*> pooled;
    // Numbers that differ in their last units only, as a model's number texts do.
    for (int i = 0; i < 50000; ++i) {
        std::string t = std::to_string(1000 + i * 0.125);
        texts.emplace_back(t.begin(), t.end());
        pooled.push_back(pool.intern(texts.back().c_str(), int32_t(texts.back().size())));
    }
    EXPECT_EQ(pool.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(pool.intern(texts[i].c_str(), int32_t(texts[i].size())), pooled[i]) << i;
        ASSERT_EQ(std::u16string(pooled[i]), texts[i]);
    }
    EXPECT_EQ(pool.size(), texts.size());
    pool.init(4096);
    EXPECT_EQ(pool.size(), 0u);
    const char16_t* again = pool.intern(texts[7].c_str(), int32_t(texts[7].size()));
    EXPECT_NE(again, pooled[7]);
    EXPECT_EQ(std::u16string(again), texts[7]);
    EXPECT_EQ(std::u16string(pooled[7]), texts[7]);
}

} // namespace
