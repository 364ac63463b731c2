/*
 * Checks that a table filled in arbitrary order reads back sorted and with one entry per key,
 * while the sorting itself waits until somebody reads.
 */
#include "util/properties/lazy_sorted_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/properties/properties.h"

namespace {

using Table = prj::LazySortedTable<std::string, int, prj::StringKeyLess>;

std::vector<std::pair<std::string, int>> contents(const Table& t) {
    return {t.begin(), t.end()};
}

TEST(LazySortedTable, DuplicateResolution) {
    Table t;
    t.insert({"b", 1});
    t.insert({"a", 2});
    t.insert({"b", 3});  // the latest insert wins
    EXPECT_FALSE(t.is_normalised());
    EXPECT_EQ(contents(t), (std::vector<std::pair<std::string, int>>{{"a", 2}, {"b", 3}}));
    // Reading through the const reference in contents() settled the pending inserts, so a const
    // read can still change the table's state.
    EXPECT_TRUE(t.is_normalised());

    t.insert({"a", 9});  // a pending entry replaces an existing one
    t.append_unsorted({"c", 4});
    t.append_unsorted({"c", 5});  // among appended entries the first wins
    t.append_unsorted({"B", 6});
    // B precedes a because uppercase bytes compare lower.
    EXPECT_EQ(contents(t),
              (std::vector<std::pair<std::string, int>>{{"B", 6}, {"a", 9}, {"b", 3}, {"c", 4}}));
    EXPECT_EQ(t.find("b")->second, 3);
    EXPECT_EQ(t.find("bb"), t.end());
    EXPECT_EQ(t.lower_bound("bb")->first, "c");
}

}  // namespace
