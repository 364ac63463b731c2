#include "util/substring/substring_ref.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using prj::substring_ref;

std::vector<std::string> all_lines(const char* text) {
    substring_ref source(text);
    std::vector<std::string> lines;
    while (!source.empty()) lines.push_back(prj::take_line(source).str());
    return lines;
}

TEST(SubstringRef, CompareAndWrite) {
    const char* text = "abcdefabc";
    const substring_ref head(text, 3);
    const substring_ref tail(text + 6, text + 9);
    EXPECT_EQ(head.compare(tail), 0);
    EXPECT_TRUE(head == tail);
    EXPECT_TRUE(head < substring_ref(text));
    EXPECT_GT(substring_ref("abd").compare("abc"), 0);
    EXPECT_LT(substring_ref().compare("a"), 0);
    std::ostringstream out;
    out << head;
    EXPECT_EQ(out.str(), "abc");
}

TEST(SubstringRef, SubViewBounds) {
    const substring_ref five("hello");
    EXPECT_TRUE(substring_ref(five, 5, 3).empty());
    EXPECT_EQ(substring_ref(five, 5, 3).begin(), five.end());
    EXPECT_EQ(substring_ref(five, 1, 100).str(), "ello");
    EXPECT_EQ(substring_ref(five, 1, 2).str(), "el");
    try {
        substring_ref bad(five, 6, 1);
        FAIL() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "prj::basic_substring_ref::basic_substring_ref(const basic_substring_ref&, size_type, "
                     "size_type)");
    }
}

TEST(SubstringRef, EditsAndSearches) {
    substring_ref view("key = value");
    const char* old_end = view.end();
    EXPECT_EQ(*view.find('='), '=');
    EXPECT_EQ(view.find('#'), view.end());
    EXPECT_EQ(*view.find_first_of(" ="), ' ');
    EXPECT_EQ(view.find_first_of(""), view.end());
    EXPECT_EQ(*view.find_first_not_of("eky"), ' ');
    EXPECT_EQ(view.find_first_not_of(""), view.begin());
    EXPECT_TRUE(view.contains(view.begin()));
    EXPECT_FALSE(view.contains(view.end()));
    view.remove_prefix(4);
    EXPECT_EQ(view.str(), "= value");
    view.remove_prefix(100);
    EXPECT_TRUE(view.empty());
    EXPECT_EQ(view.begin(), old_end);
}

TEST(SubstringRef, TakeLine) {
    EXPECT_EQ(all_lines("one\r\ntwo\r\n"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(all_lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(all_lines("cr\ronly"), (std::vector<std::string>{"cr\ronly"}));
    substring_ref single("no line feed");
    EXPECT_EQ(prj::take_line(single).str(), "no line feed");
    EXPECT_TRUE(single.empty());
}

TEST(SubstringRef, TakeDottedSegment) {
    substring_ref source("chara.type.x.type");
    std::vector<std::string> parts;
    while (!source.empty()) parts.push_back(prj::take_dotted_segment(source).str());
    EXPECT_EQ(parts, (std::vector<std::string>{"chara", "type", "x", "type"}));
    substring_ref trailing("a.b.");
    EXPECT_EQ(prj::take_dotted_segment(trailing).str(), "a");
    EXPECT_EQ(prj::take_dotted_segment(trailing).str(), "b");
    EXPECT_TRUE(trailing.empty());
    EXPECT_TRUE(prj::take_dotted_segment(trailing).empty());
}

}  // namespace
