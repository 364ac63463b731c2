#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/container/sorted_vector_map.h"

namespace {

using Map = prj::sorted_vector_map<std::string, int>;

std::vector<std::string> keys(Map& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map) out.push_back(key);
    return out;
}

void fill_words(Map& map) {
    const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog"};
    int value = 1;
    for (const char* word : words) map.insert({word, value++});
}

TEST(SortedVectorMap, FirstInsertOfAKeyWins) {
    Map map;
    fill_words(map);
    EXPECT_FALSE(map.is_clean());
    ASSERT_NE(map.find("the"), map.end());
    EXPECT_EQ(map.find("the")->second, 1);
    EXPECT_TRUE(map.is_clean());
    EXPECT_EQ(map.size(), 8u);
    EXPECT_EQ(keys(map),
              (std::vector<std::string>{"brown", "dog", "fox", "jumps", "lazy", "over", "quick", "the"}));
    EXPECT_EQ(map.find("cat"), map.end());
    EXPECT_EQ(map.lower_bound("cat")->first, "dog");

    map.insert({"fox", 99});  // an insert never overrides a stored value
    EXPECT_EQ(map.find("fox")->second, 4);
}

TEST(SortedVectorMap, AssignmentsOverrideAndTheFirstBetweenCleanUpsWins) {
    Map map;
    fill_words(map);
    map["quick"] = 100;
    EXPECT_EQ(static_cast<int>(map["quick"]), 100);
    map["quick"] = 101;
    EXPECT_EQ(static_cast<int>(map["quick"]), 101);

    map["quick"] = 100;
    map["quick"] = 101;
    EXPECT_EQ(static_cast<int>(map["quick"]), 100);
    EXPECT_EQ(map.size(), 8u);
}

TEST(SortedVectorMap, ReadingAnAbsentKeyAddsItWithTheDefault) {
    Map map;
    fill_words(map);
    EXPECT_EQ(static_cast<int>(map["cat"]), 0);
    EXPECT_FALSE(map.is_clean());
    EXPECT_EQ(map.size(), 9u);
    ASSERT_NE(map.find("cat"), map.end());
    EXPECT_EQ(map.find("cat")->second, 0);
}

}  // namespace
