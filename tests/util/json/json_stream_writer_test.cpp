/*
 * Checks the text StreamWriter produces and the calls it refuses. The writer emits output as its
 * chained calls arrive and tracks the open containers, so a call that does not fit the current
 * position throws an Exception. The tests compare complete output and exact messages, which makes
 * both part of the tested behaviour.
 */
#include "util/json/json_stream_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "util/json/json_value.h"

namespace {

using prj::json::StreamWriter;
using prj::json::WriteFormat;

// Writes the same document in the given format so that the layouts can be compared directly.
std::string nested_members(int mode) {
    std::ostringstream out;
    StreamWriter w(out, WriteFormat(mode));
    w.begin_object()
        .key("a")
        .value(1.0)
        .key("b")
        .begin_array()
        .value(1.0)
        .value(2.0)
        .end_array()
        .end_object();
    return out.str();
}

// Returns the message of the exception thrown by call, or "(no throw)" if it was accepted. setup
// runs outside the try block, so an exception there fails the test instead of passing for the
// expected refusal. text, if given, receives the output in both cases.
std::string refusal(const std::function<void(StreamWriter&)>& setup,
                    const std::function<void(StreamWriter&)>& call, std::string* text = nullptr) {
    std::ostringstream out;
    StreamWriter w(out);
    setup(w);
    const std::string before = out.str();
    std::string message = "(no throw)";
    try {
        call(w);
    } catch (const prj::json::Exception& e) {
        message = e.what();
        EXPECT_EQ(out.str(), before);  // a refused call writes nothing
    }
    if (text != nullptr) *text = out.str();
    return message;
}

TEST(JsonStreamWriter, Layouts) {
    std::ostringstream out;
    StreamWriter w(out);
    w.begin_object().key("JSON").value("Hello, World!").end_object();
    EXPECT_EQ(out.str(), "{\"JSON\": \"Hello, World!\"}");

    // Mode 0 puts a space after the comma between array elements but not between object members.
    // Mode 2 drops the spaces, and mode 1 indents by two per level while keeping the space after
    // an array comma, before the line break.
    EXPECT_EQ(nested_members(0), "{\"a\": 1,\"b\": [1, 2]}");
    EXPECT_EQ(nested_members(2), "{\"a\":1,\"b\":[1,2]}");
    EXPECT_EQ(nested_members(1), "{\n  \"a\": 1,\n  \"b\": [\n    1, \n    2\n  ]\n}");

    std::ostringstream arr;
    StreamWriter a(arr);
    a.begin_array().begin_object().key("x").value(1.0).end_object().begin_object().end_object().end_array();
    EXPECT_EQ(arr.str(), "[{\"x\": 1}, {}]");

    std::ostringstream scalars;
    StreamWriter s(scalars);
    s.begin_array().value(true).null_value().value(std::string("a/b")).value(0.5).end_array();
    // The writer escapes the slash, so a/b comes out as a\/b.
    EXPECT_EQ(scalars.str(), "[true, null, \"a\\/b\", 0.5]");
}

TEST(JsonStreamWriter, Refusals) {
    auto none = [](StreamWriter&) {};
    // The root must be an object or array, so a bare value is refused.
    EXPECT_EQ(refusal(none, [](StreamWriter& w) { w.value(true); }), "Invalid placed value.");
    EXPECT_EQ(refusal(none, [](StreamWriter& w) { w.key("a"); }), "Invalid placed key.");
    EXPECT_EQ(refusal(none, [](StreamWriter& w) { w.end_object(); }), "Mismatch end object.");
    EXPECT_EQ(refusal([](StreamWriter& w) { w.begin_array(); }, [](StreamWriter& w) { w.key("a"); }),
              "Invalid placed key.");
    // A key still waiting for its value blocks the end of the object.
    EXPECT_EQ(
        refusal([](StreamWriter& w) { w.begin_object().key("a"); }, [](StreamWriter& w) { w.end_object(); }),
        "Mismatch end object.");
    EXPECT_EQ(refusal([](StreamWriter& w) { w.begin_object(); }, [](StreamWriter& w) { w.end_array(); }),
              "Mismatch end array.");
    // Inside an object a container needs a key first, just as a plain value does.
    EXPECT_EQ(refusal([](StreamWriter& w) { w.begin_object(); }, [](StreamWriter& w) { w.begin_array(); }),
              "Syntax error array.");
    EXPECT_EQ(refusal([](StreamWriter& w) { w.begin_object(); }, [](StreamWriter& w) { w.value(1.0); }),
              "Invalid placed value.");

    std::string text;
    auto closed = [](StreamWriter& w) { w.begin_object().end_object(); };
    // Once the root is closed no second one may start, but a comment may still follow.
    EXPECT_EQ(refusal(closed, [](StreamWriter& w) { w.begin_object(); }), "Syntax error object.");
    EXPECT_EQ(refusal(closed, [](StreamWriter& w) { w.begin_array(); }), "Syntax error array.");
    EXPECT_EQ(refusal(
                  closed, [](StreamWriter& w) { w.comment("x"); }, &text),
              "(no throw)");
    EXPECT_EQ(text, "{}/* x */");
}

TEST(JsonStreamWriter, NestingLimitAndRecovery) {
    std::ostringstream out;
    StreamWriter w(out);
    for (int i = 0; i < 20; ++i) w.begin_array();
    try {
        w.begin_array();
        // FAIL returns from the test, so the closing checks below run only if the 21st array was
        // refused.
        FAIL() << "21st container accepted";
    } catch (const prj::json::Exception& e) {
        EXPECT_STREQ(e.what(), "Nest too deep.");
    }
    // The refused call changed nothing: the writer still closes the 20 open arrays cleanly.
    w.value(1.0);
    // Exactly 20 closing calls must succeed: had the refused array been counted, the output would
    // lack a bracket.
    for (int i = 0; i < 20; ++i) w.end_array();
    EXPECT_EQ(out.str(), std::string(20, '[') + "1" + std::string(20, ']'));
}

}  // namespace
