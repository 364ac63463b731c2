/*
 * Compares the exact text produced for JSON values by to_string, by write with a format and by the
 * diagnostic dump. Mode 0 stays on one line with a space after commas and colons, mode 1 breaks
 * lines and indents by two spaces, and mode 2 drops the optional spaces. to_string spaces its
 * output as mode 0 does.
 */
#include "util/json/json_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "util/json/json_value.h"

namespace {

using namespace prj::json;

std::string written(const Value& v, const WriteFormat& f) {
    std::ostringstream out;
    v.write(out, f);
    return out.str();
}

Value self_check_array() {
    Array a;
    a.push_back(Null());
    a.push_back(true);
    a.push_back(false);
    a.push_back(-0.125);
    a.push_back("Hello, World!");
    return a;
}

TEST(JsonWriter, Escape) {
    EXPECT_EQ(escape("JSON\nstring"), "\"JSON\\nstring\"");
    // The control byte 0x01 has no short escape and gets the four-digit form, while the UTF-8
    // bytes C3 A9 pass through unchanged.
    EXPECT_EQ(escape("\x01\xC3\xA9"), "\"\\u0001\xC3\xA9\"");
    // The slash is escaped too, although JSON allows it bare, and hex digits are upper case.
    EXPECT_EQ(escape("\b\t\f\r\"/\\\x1F"), "\"\\b\\t\\f\\r\\\"\\/\\\\\\u001F\"");
}

TEST(JsonWriter, ArrayModes) {
    const Value a = self_check_array();
    EXPECT_EQ(to_string(a), "[null, true, false, -0.125, \"Hello, World!\"]");
    EXPECT_EQ(written(a, WriteFormat(2)), "[null,true,false,-0.125,\"Hello, World!\"]");
    EXPECT_EQ(written(a, WriteFormat(1)), "[\n  null,\n  true,\n  false,\n  -0.125,\n  \"Hello, World!\"\n]");
}

TEST(JsonWriter, ObjectModes) {
    Value hello;
    hello["JSON"] = "Hello, World!";
    EXPECT_EQ(to_string(hello), "{\"JSON\": \"Hello, World!\"}");

    Value nested;
    // The two subscripts build the object and its inner array on the way.
    nested["a"][0] = 1.0;
    nested["a"][1] = 2.0;
    EXPECT_EQ(written(nested, WriteFormat(1)), "{\n  \"a\": [\n    1,\n    2\n  ]\n}");
    EXPECT_EQ(written(nested, WriteFormat(0)), "{\"a\": [1, 2]}");
    EXPECT_EQ(written(nested, WriteFormat(2)), "{\"a\":[1,2]}");

    for (int mode : {0, 1, 2}) {
        // Empty containers get no line break, even in mode 1.
        EXPECT_EQ(written(Value(Array()), WriteFormat(mode)), "[]");
        EXPECT_EQ(written(Value(Object()), WriteFormat(mode)), "{}");
    }
}

TEST(JsonWriter, SortedMembersAndPrecision) {
    Object o;
    o.set("precision", "zip");
    o.set("Latitude", 37.7668);
    o.set("Longitude", -122.3959);
    o.set("Address", "");
    o.set("City", "SAN FRANCISCO");
    o.set("State", "CA");
    o.set("Zip", "94107");
    o.set("Country", "US");
    o.set("Count", 800.0);
    // Keys sort by byte value, so "precision" follows all the capitalised ones. Numbers keep six
    // significant digits: -122.3959 becomes -122.396.
    EXPECT_EQ(
        written(Value(o), WriteFormat(1)),
        "{\n  \"Address\": \"\",\n  \"City\": \"SAN FRANCISCO\",\n  \"Count\": 800,\n  \"Country\": \"US\",\n"
        "  \"Latitude\": 37.7668,\n  \"Longitude\": -122.396,\n  \"State\": \"CA\",\n  \"Zip\": \"94107\",\n"
        "  \"precision\": \"zip\"\n}");
}

TEST(JsonWriter, ScalarTexts) {
    EXPECT_EQ(to_string(Null()), "null");
    EXPECT_EQ(to_string(Boolean(true)), "true");
    EXPECT_EQ(to_string(Boolean(false)), "false");
    EXPECT_EQ(to_string(Number(-1.25)), "-1.25");
    EXPECT_EQ(to_string(String("JSON")), "\"JSON\"");
    // This word is not valid JSON; it only makes an undefined value visible.
    EXPECT_EQ(to_string(Value()), "undefined");
}

TEST(JsonWriter, DumpNamesEveryNode) {
    Value v;
    v["a"] = 1.0;
    std::ostringstream out;
    v.dump(out);
    std::ostringstream expected;
    // The expected text needs the addresses of the live nodes, so v must stay unchanged after the
    // dump. The root names both the Value and the Object inside it; the number member names just
    // its Value.
    expected << "/* (Value*)(" << static_cast<const void*>(&v) << ") */ /* (Object*)("
             << static_cast<const void*>(&v.as_object()) << ") */ {\n  \"a\": /* (Value*)("
             << static_cast<const void*>(&v.at("a")) << ") */ 1\n}";
    EXPECT_EQ(out.str(), expected.str());

    Number n(2.5);
    std::ostringstream scalar;
    n.dump(scalar);
    std::ostringstream want;
    want << "/* (Number*)(" << static_cast<const void*>(&n) << ") */ 2.5";
    EXPECT_EQ(scalar.str(), want.str());
}

}  // namespace
