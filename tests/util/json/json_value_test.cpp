/*
 * Exercises the JSON value model: a Value that holds one of several kinds, the wrappers Null,
 * Boolean, Number and String that convert to and from it, and the Object and Array containers.
 * Accessors that name a kind throw on a mismatch, at() throws on an absent element, and the get
 * family falls back to a default from the caller. Non-const subscripts create what they name,
 * while const ones only read. Error texts are compared exactly, so rewording a message breaks
 * these tests.
 */
#include "util/json/json_value.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace prj::json;

// Turns the outcome of a call into text, so that one EXPECT_EQ checks both that it threw and what
// it said. Only exceptions derived from std::exception are caught; others escape to the test
// framework.
template <typename F>
std::string thrown_text(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no throw)";
}

TEST(JsonValue, KindsRoundTrip) {
    Value undefined;
    EXPECT_TRUE(undefined.is_undefined());
    EXPECT_EQ(undefined, Value());

    Value null_v{Null()};
    EXPECT_TRUE(null_v.is_null());
    EXPECT_NO_THROW(Null{null_v});
    EXPECT_EQ(null_v, null_value());

    for (bool b : {true, false}) {
        Value v{Boolean(b)};
        EXPECT_EQ(v.kind(), ValueKind::Boolean);
        EXPECT_EQ(Boolean(v).value(), b);
        EXPECT_TRUE(Boolean(b) == v);
    }
    Value n{Number(-1.25)};
    EXPECT_EQ(n.kind(), ValueKind::Number);
    EXPECT_EQ(Number(n).value(), -1.25);
    Value s{String("JSON")};
    EXPECT_EQ(s.kind(), ValueKind::String);
    EXPECT_EQ(s.as_string(), "JSON");
    EXPECT_TRUE(String(s) == std::string("JSON"));
}

TEST(JsonValue, KindMismatchThrows) {
    const Value b(true);
    EXPECT_EQ(thrown_text([&] { Number{b}; }), "ValueKind mismatch.");
    EXPECT_EQ(thrown_text([&] { (void)b.as_string(); }), "ValueKind mismatch.");
    EXPECT_EQ(thrown_text([&] { (void)Value(1.0).as_bool(); }), "ValueKind mismatch.");
    EXPECT_EQ(thrown_text([&] { (void)b.as_array(); }), "ValueKind mismatch.");
    EXPECT_EQ(thrown_text([&] { Null{b}; }), "ValueKind mismatch.");
    // The get forms do not throw on a wrong kind: b holds a boolean, so the passed 3.5 comes back.
    EXPECT_EQ(b.get_number(3.5), 3.5);
    EXPECT_EQ(Value("x").get_bool(true), true);
    EXPECT_EQ(Value(2.0).get_string("d"), "d");
}

TEST(JsonValue, ObjectTypedGets) {
    Object o;
    o.set("t", true);
    o.set("f", false);
    o.set("n", -1.25);
    o.set("s", "string");
    // Each default differs from the stored value, so an answer taken from the wrong source would
    // show.
    EXPECT_TRUE(o.get_bool("t", false));
    EXPECT_FALSE(o.get_bool("t1", false));
    EXPECT_FALSE(o.get_bool("f", true));
    EXPECT_TRUE(o.get_bool("f1", true));
    EXPECT_EQ(o.get_number("n", -3.5), -1.25);
    EXPECT_EQ(o.get_number("n1", -3.5), -3.5);
    EXPECT_EQ(o.get_number("s", -3.5), -3.5);  // present with another kind
    EXPECT_EQ(o.get_string("s", "str"), "string");
    EXPECT_EQ(o.get_string("s1", "str"), "str");
    EXPECT_TRUE(o.contains("n"));
    // erase returns the number of members removed, so a second call for the same key gives 0.
    EXPECT_EQ(o.erase("n"), 1u);
    EXPECT_EQ(o.erase("n"), 0u);
    EXPECT_EQ(o.find("n"), nullptr);
    EXPECT_EQ(o.get("zz", Value(7.0)), Value(7.0));
}

TEST(JsonValue, AssignmentAndSubscripts) {
    Value v;
    for (double d : {1.0, 2.0, 3.0, 4.0}) v = d;
    // A literal must become a string; the built-in pointer conversion would otherwise make it a
    // boolean.
    v = "char*";
    EXPECT_TRUE(v.is_string());
    EXPECT_EQ(v.as_string(), "char*");

    Value obj;
    // A string subscript turns an undefined Value into an object and adds the member.
    obj["JSON"] = "Hello, World!";
    ASSERT_TRUE(obj.is_object());
    EXPECT_EQ(obj.as_object().size(), 1u);
    EXPECT_EQ(obj.at("JSON").as_string(), "Hello, World!");

    Array a;
    // Reading index 2 of an empty array already grows it to three elements, with nulls in the gap.
    a[2];
    ASSERT_EQ(a.size(), 3u);
    for (const Value& e : a) EXPECT_TRUE(e.is_null());

    Value arr;
    arr[1] = true;
    ASSERT_TRUE(arr.is_array());
    EXPECT_EQ(arr.as_array().size(), 2u);
    EXPECT_TRUE(arr[0].is_null());

    // Self-assignment from inside the own tree keeps the element.
    Value nested;
    nested[0] = "inner";
    // The source lies inside the array being replaced, so it has to be copied or moved out before
    // the old content is destroyed.
    nested = nested[0];
    EXPECT_EQ(nested, Value("inner"));

    const Value& cobj = obj;
    // Const subscripts cannot insert, so a missing key gives null, and so does an index into an
    // object.
    EXPECT_TRUE(cobj["missing"].is_null());
    EXPECT_TRUE(cobj[5].is_null());
    EXPECT_FALSE(cobj.as_object().contains("missing"));

    Value deep;
    deep["k"] = Array();
    Value copy = deep;
    copy["k"][0] = 1.0;
    EXPECT_EQ(deep["k"].as_array().size(), 0u);  // copies share nothing
}

TEST(JsonValue, AccessErrors) {
    Array a;
    for (Value e : {Value(true), Value(false), Value(-1.25)}) a.push_back(e);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a.at(2), Value(-1.25));
    EXPECT_EQ(thrown_text([&] { a.at(3); }), "Array::at()");
    // The cast selects the const overload, which reports a text of its own.
    EXPECT_EQ(thrown_text([&] { static_cast<const Array&>(a).at(3); }), "Array::at()const");
    Object o;
    EXPECT_EQ(thrown_text([&] { o.at("x"); }), "Object::at()");
    EXPECT_EQ(thrown_text([&] { static_cast<const Object&>(o).at("x"); }), "Object::at()const");
    Value n(1.0);
    // A number has neither members nor elements, so at() fails with Value's own text and not with
    // the kind mismatch.
    EXPECT_EQ(thrown_text([&] { n.at("x"); }), "Value::at()");
    EXPECT_EQ(thrown_text([&] { static_cast<const Value&>(n).at(0); }), "Value::at()const");
}

TEST(JsonValue, MembersInKeyOrder) {
    Object o;
    o.set("b", 1.0);
    o.set("a", 2.0);
    // Setting "b" again replaces its value, which leaves two keys.
    o.set("b", 3.0);
    std::vector<std::string> keys;
    for (const auto& m : o) keys.push_back(m.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(o.at("b"), Value(3.0));
}

TEST(JsonValue, EqualityAndOrdering) {
    // Kinds rank first, from undefined up to arrays, and values decide within a kind. The loop
    // compares neighbours in both directions.
    const std::vector<Value> ascending = {Value(),         Value(Null()), Value(false), Value(true),
                                          Value(-1.0),     Value(2.0),    Value("a"),   Value("ab"),
                                          Value(Object()), Value(Array())};
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_TRUE(ascending[i] < ascending[i + 1]) << i;
        EXPECT_FALSE(ascending[i + 1] < ascending[i]) << i;
        EXPECT_NE(ascending[i], ascending[i + 1]) << i;
    }
    EXPECT_FALSE(Value(Null()) < Value(Null()));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN differs from itself, and Value equality keeps that rule.
    EXPECT_NE(Value(nan), Value(nan));
    Array a1, a2;
    a1.push_back(1.0);
    a2.push_back(1.0);
    a2.push_back(0.0);
    // a1 is a prefix of a2, and the shorter array sorts first.
    EXPECT_TRUE(a1 < a2);
    EXPECT_FALSE(a1 == a2);
    Object o1, o2;
    o1.set("a", 1.0);
    o2.set("a", 2.0);
    EXPECT_TRUE(o1 < o2);
    o2.set("a", 1.0);
    EXPECT_TRUE(o1 == o2);
    EXPECT_TRUE(Number(2.0) == 2.0);
    EXPECT_TRUE(Null() == Null());
    EXPECT_FALSE(Null() < Null());
}

}  // namespace
