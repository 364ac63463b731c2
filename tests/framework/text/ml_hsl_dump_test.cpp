/*
 * Builds small trees, by hand or by parsing, and compares their dumped text character by
 * character, including tabs and alignment. The two modes differ in where a property's comment
 * goes, and a round trip through the parser checks that dumped text can be read again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/text/ml_hsl_text.h"

namespace {

// b carries a comment, two properties (one with a two-line comment) and three children.
void BuildSample(MlHslRoot* root, bool comments) {
    MlHslTree* b = root->AddChild();
    b->SetSymbol("b");
    b->SetProperty("x", MlHslValue(ML_HSL_TYPE_INTEGER, "1"));
    MlHslValue s;
    // SetText makes the value a string, which is why the dump puts it in quotes.
    s.SetText("s");
    b->SetProperty("y", s);
    if (comments) {
        b->SetComment("node note");
        b->SetPropertyComment("y", "first\nsecond");
    }
    b->AddChild()->SetSymbol("c");
    b->AddValue(MlHslValue(ML_HSL_TYPE_REAL, "2.5"));
    MlHslValue seven;
    // This value has no source text, so the dump has to produce "7" from the number, while "2.5"
    // above was given as text.
    seven.SetInt(7);
    b->AddValue(seven);
    root->AddChild()->SetSymbol("a");
}

// The "<" put in first would be lost if the dump replaced the string instead of appending to it.
// Callers that need the bare dump drop it with substr(1).
std::string Dump(const MlHslTree& tree, int32_t mode) {
    MlString out("<");
    MlHslDump(&tree, &out, mode);  // appends
    return out.CStr();
}

TEST(MlHslDump, CommentsAboveProperties) {
    MlHslRoot root;
    BuildSample(&root, true);
    EXPECT_EQ(Dump(root, 0),
              "<// node note\n"
              "b(\n"
              "   x = 1,\n"
              "   // first\n"
              "   // second\n"
              "   y = \"s\",\n"
              " ) {\n"
              "\tc,\n"
              "\t2.5,\n"
              "\t7,\n"
              "},\n"
              "a,\n");
}

TEST(MlHslDump, CommentsBesideProperties) {
    MlHslRoot root;
    BuildSample(&root, true);
    // Mode 1 pads further comment lines to the column of the first: three spaces, the eight
    // characters of the property and one space make 12. The node's own comment stays above it, as
    // in mode 0.
    EXPECT_EQ(Dump(root, 1),
              "<// node note\n"
              "b(\n"
              "   x = 1,\n"
              "   y = \"s\", // first\n"
              "            // second\n"
              " ) {\n"
              "\tc,\n"
              "\t2.5,\n"
              "\t7,\n"
              "},\n"
              "a,\n");
}

TEST(MlHslDump, IndentsNestedNodesAndTheirComments) {
    auto root = std::unique_ptr<MlHslRoot>(MlHslParse("outer { inner(k = \"v\") { 3, }, },"));
    ASSERT_NE(root, nullptr);
    root->GetChild(0)->GetChild(0)->SetComment("one\ntwo");
    MlString out;
    MlHslDump(root.get(), &out, 0);
    // Inside the node's tabs, properties are indented by the name's length plus 2 and the closing
    // bracket by the name's length: 7 and 5 spaces for "inner".
    EXPECT_STREQ(out.CStr(),
                 "outer {\n"
                 "\t// one\n"
                 "\t// two\n"
                 "\tinner(\n"
                 "\t       k = \"v\",\n"
                 "\t     ) {\n"
                 "\t\t3,\n"
                 "\t},\n"
                 "},\n");
}

TEST(MlHslDump, OutputParsesBackToTheSameTree) {
    MlHslRoot root;
    // Comments are left out so that the comparison does not depend on what the parser does with
    // them.
    BuildSample(&root, false);
    std::string first = Dump(root, 0).substr(1);
    auto parsed = std::unique_ptr<MlHslRoot>(MlHslParse(first.c_str()));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(Dump(*parsed, 0).substr(1), first);
}

}  // namespace
