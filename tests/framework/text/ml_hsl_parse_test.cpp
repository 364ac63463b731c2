/*
 * Feeds short texts to the parser and checks either the tree it returns or the warnings it prints
 * when it returns null. Tables cover separators, comments and the line number named in each error,
 * and single tests look at nesting, repeated keys and null text. Warnings are read back from a
 * print capture, which has to exist before the parse starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/text/ml_hsl_text.h"
#include "platform/win32/debug_output.h"
#include "support/framework/print_capture.h"

namespace {

// The caller owns the returned tree; a failed parse gives an empty pointer, so tests check for
// null before they use it.
std::unique_ptr<MlHslRoot> Parse(const char* text) { return std::unique_ptr<MlHslRoot>(MlHslParse(text)); }

// The warning messages printed, in UTF-8 (each warning is a prefix, the message and a newline).
std::vector<std::string> Messages(const testsupport::PrintCapture& capture) {
    std::vector<std::string> messages;
    const auto& pieces = capture.Pieces();
    // With three pieces to a warning, the messages sit at 1, 4, 7 and so on. They are printed in
    // Shift-JIS and converted here to match the UTF-8 literals in the table.
    for (size_t i = 1; i < pieces.size(); i += 3) messages.push_back(win32::ShiftJisToUtf8(pieces[i]));
    return messages;
}

TEST(MlHslParse, NestedExample) {
    auto root = Parse("a, b(x = 1) { c, \"str\", 2.5 },");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Kind(), ML_HSL_KIND_ROOT);
    EXPECT_STREQ(root->Name().CStr(), "ROOT");
    ASSERT_EQ(root->CountChildren(), 2);
    MlHslTree* a = root->GetChild(0);
    MlHslTree* b = root->GetChild(1);
    EXPECT_EQ(a->Kind(), ML_HSL_KIND_SYMBOL);
    EXPECT_STREQ(a->Name().CStr(), "a");
    EXPECT_STREQ(b->Name().CStr(), "b");
    ASSERT_EQ(b->CountProperties(), 1);
    EXPECT_STREQ(b->GetPropertyKey(0).CStr(), "x");
    MlHslValue x = b->GetPropertyValue("x");
    EXPECT_EQ(x.Type(), ML_HSL_TYPE_INTEGER);
    EXPECT_EQ(x.AsInt(), 1);
    ASSERT_EQ(b->CountChildren(), 3);
    EXPECT_EQ(b->GetChild(0)->Kind(), ML_HSL_KIND_SYMBOL);
    EXPECT_STREQ(b->GetChild(0)->Name().CStr(), "c");
    EXPECT_EQ(b->GetChild(1)->Kind(), ML_HSL_KIND_VALUE);
    EXPECT_EQ(b->GetChild(1)->Value().Type(), ML_HSL_TYPE_STRING);
    // A value node's name is its text without the quotes.
    EXPECT_STREQ(b->GetChild(1)->Name().CStr(), "str");
    EXPECT_EQ(b->GetChild(2)->Value().Type(), ML_HSL_TYPE_REAL);
    EXPECT_FLOAT_EQ(b->GetChild(2)->Value().AsFloat(), 2.5f);
    EXPECT_EQ(b->GetChild(0)->Parent(), b);
}

struct ListCase {
    const char* text;
    std::vector<std::string> names;  // the root's children
};

TEST(MlHslParse, ListsSeparatorsAndComments) {
    const ListCase cases[] = {
        {"1, 2", {"1", "2"}},                    // data swallows its own ','
        {"1 2", {"1", "2"}},
        {"1,, 2", {"1", "", "2"}},               // a lone ',' is an empty value
        {",", {""}},
        {"a, 1", {"a", "1"}},                    // final data needs no ','
        {"a {}, b {} c,", {"a", "b", "c"}},      // a child list ends its symbol
        {"// line\na, /* block\n */ b,", {"a", "b"}},
        {"a, /* unterminated", {"a"}},
        {"my_name2, _x,", {"my_name2", "_x"}},
        {"-1.5e3 +7 \"\"", {"-1.5e3", "+7", ""}},
        {"\"\x82\xA0\",", {"\x82\xA0"}},          // strings keep Shift-JIS bytes
        {"", {}},
    };
    for (const ListCase& c : cases) {
        auto root = Parse(c.text);
        ASSERT_NE(root, nullptr) << c.text;
        std::vector<std::string> names;
        // Symbols and values are both children of the root, so one walk over the siblings sees
        // them in source order.
        for (MlHslTree* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
            names.emplace_back(child->Name().CStr());
        }
        EXPECT_EQ(names, c.names) << c.text;
    }
    auto root = Parse("1,, 2");
    // The first ',' belongs to the 1 and the second stands alone, so the empty value is child 1;
    // it reads as the integer 0.
    EXPECT_EQ(root->GetChild(1)->Value().Type(), ML_HSL_TYPE_INTEGER);
    EXPECT_EQ(root->GetChild(1)->Value().AsInt(), 0);
    auto nested = Parse("a{b{c,},},");
    ASSERT_NE(nested, nullptr);
    EXPECT_STREQ(nested->GetChild(0)->GetChild(0)->GetChild(0)->Name().CStr(), "c");
}

struct ErrorCase {
    const char* text;
    // In the order printed; one bad character can give two, the first for the character itself and
    // the second for its place in the tree.
    std::vector<std::string> messages;
};

TEST(MlHslParse, ErrorsNameTheLine) {
    const ErrorCase cases[] = {
        {"a", {"(1行目):シンボルの書式が不正です。\n"}},  // a final symbol needs its ','
        {"a, b", {"(1行目):シンボルの書式が不正です。\n"}},
        {"}", {"(1行目):'}'の数が多すぎます。\n"}},
        {"a,\n\n}", {"(3行目):'}'の数が多すぎます。\n"}},
        {"a }", {"(1行目):'}'の数が多すぎます。\n"}},
        {"a {\n b,\n", {"(3行目):'}'が終端していません\n"}},
        {"a(x 1),", {"(1行目):プロパティ'x'が'='で結ばれていません。\n"}},
        {"a(x = ),", {"(1行目):プロパティ'x'のデータが不正です。\n"}},
        {"a(x = 1)(y = 2),", {"(1行目):プロパティリストが多重定義されています。\n"}},
        {"a(1 = 2),", {"(1行目):プロパティの解釈中に不正な文字'1'がありました。\n"}},
        {"a(x = 1", {"(1行目):プロパティの書式が不正です。\n"}},
        {"a = 1,", {"(1行目):シンボルの解釈中に不正な文字'='がありました。\n"}},
        {"=", {"(1行目):ツリーの解釈中に不正な文字'='がありました。\n"}},
        {"a,\n@", {"(2行目):不正な文字'@'が含まれています。\n", "(2行目):ツリーの解釈中に不正な文字'@'がありました。\n"}},
        {"\x82\xA0", {"(1行目):不正な文字'あ'が含まれています。\n", "(1行目):ツリーの解釈中に不正な文字'あ'がありました。\n"}},
        {"\"abc\ndef\"", {"(1行目):誤ったデータ'abc'が使用されました\n", "(1行目):ツリーの解釈中に不正な文字'abc'がありました。\n"}},
        {"a(\n x = 1,\n // note\n y = 2\n z 3),", {"(5行目):プロパティ'z'が'='で結ばれていません。\n"}},
        {"a(\n x = 1,\n /* two\n lines */ y 2),", {"(4行目):プロパティ'y'が'='で結ばれていません。\n"}},
    };
    for (const ErrorCase& c : cases) {
        // A new capture for each case keeps the warnings of earlier cases out of the comparison.
        testsupport::PrintCapture capture;
        EXPECT_EQ(MlHslParse(c.text), nullptr) << c.text;
        EXPECT_EQ(Messages(capture), c.messages) << c.text;
    }
}

TEST(MlHslParse, LaterKeyReplacesEarlierOne) {
    auto root = Parse("a(x = 1, y = \"s\", x = 2.5),");
    ASSERT_NE(root, nullptr);
    MlHslTree* a = root->GetChild(0);
    // The second x overwrites the value, type included, but keeps the first one's place, so x
    // stays at index 0 and y at index 1.
    ASSERT_EQ(a->CountProperties(), 2);
    EXPECT_STREQ(a->GetPropertyKey(0).CStr(), "x");
    EXPECT_EQ(a->GetPropertyValue("x").Type(), ML_HSL_TYPE_REAL);
    EXPECT_FLOAT_EQ(a->GetPropertyValue("x").AsFloat(), 2.5f);
    // ToText puts the quotes back, unlike a value node's name.
    EXPECT_STREQ(a->GetPropertyValue(1).ToText().CStr(), "\"s\"");
}

// Null is an error, whereas the empty text in the list table parses to a root without children.
TEST(MlHslParse, NullTextIsRejected) { EXPECT_EQ(MlHslParse(nullptr), nullptr); }

}  // namespace
