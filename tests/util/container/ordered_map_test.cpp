#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/container/ordered_map.h"

namespace {

using Map = prj::ordered_map<std::string, int>;

std::vector<std::string> order(Map& map) {
    std::vector<std::string> out;
    for (auto entry : map) out.push_back(entry.first + "=" + std::to_string(entry.second));
    return out;
}

void fill(Map& map) {
    const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy"};
    int value = 1;
    for (const char* word : words) map.insert_or_assign(word, value++);
}

TEST(OrderedMap, IteratesInInsertionOrder) {
    Map map;
    fill(map);
    map.insert_or_assign("the", 10);
    map["quick"] += 5;
    EXPECT_EQ(map["missing"], 0);
    EXPECT_EQ(map.size(), 8u);
    EXPECT_EQ(order(map), (std::vector<std::string>{"the=10", "quick=7", "brown=3", "fox=4", "jumps=5",
                                                    "over=6", "lazy=7", "missing=0"}));
}

TEST(OrderedMap, AccessOrderMovesWrittenAndReadKeysToTheEnd) {
    Map map(true);
    fill(map);
    map.insert_or_assign("the", 10);
    EXPECT_EQ(map["brown"], 3);
    map.insert_or_assign("brown", 30);  // already last: stays
    EXPECT_EQ(order(map), (std::vector<std::string>{"quick=2", "fox=4", "jumps=5", "over=6", "lazy=7",
                                                    "the=10", "brown=30"}));
}

}  // namespace
