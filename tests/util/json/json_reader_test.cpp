/*
 * Feeds JSON text to Reader and checks the result codes, the parsed values and the raw token
 * stream. Several tests compare what to_string writes for the parsed value, so they depend on the
 * writer's spacing as well. A Reader yields one value per read and can be asked again for the next
 * one in the same stream. The last two tests go below that level, to unescape and pop_token.
 */
#include "util/json/json_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "util/json/json_writer.h"

namespace {

using namespace prj::json;

// Reads only the first value of the text, with a new Reader each time, and passes on its result
// code: 0 for a value, -1 when the input ends before one is complete, -2 for malformed text.
int read_text(const std::string& text, Value& out) {
    std::istringstream in(text);
    Reader reader(in);
    return reader.read(out);
}

int read_code(const std::string& text) {
    Value v;
    return read_text(text, v);
}

// Uses EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a string. After a
// failed read the text of whatever was parsed is still returned.
std::string read_and_write(const std::string& text) {
    Value v;
    EXPECT_EQ(read_text(text, v), 0) << text;
    return to_string(v);
}

TEST(JsonReader, SelfCheckTexts) {
    std::istringstream in("[ null, true, false, -1.25e-1, \"Hello, World!\" ]");
    Reader reader(in);
    Value v;
    ASSERT_EQ(reader.read(v), 0);
    ASSERT_TRUE(v.is_array());
    ASSERT_EQ(v.as_array().size(), 5u);
    EXPECT_TRUE(v[0].is_null());
    EXPECT_EQ(v[1], Value(true));
    EXPECT_EQ(v[2], Value(false));
    // -1.25e-1 is exactly -0.125 in binary, so comparing for equality is sound.
    EXPECT_EQ(v[3], Value(-0.125));
    EXPECT_EQ(v[4], Value("Hello, World!"));
    Value untouched(5.0);
    // At the end of the input read returns -1 each time it is called and leaves the output value
    // alone.
    EXPECT_EQ(reader.read(untouched), -1);
    EXPECT_EQ(untouched, Value(5.0));
    EXPECT_EQ(reader.read(untouched), -1);

    EXPECT_EQ(read_and_write("{ \"JSON\" : \"Hello, World!\" }"), "{\"JSON\": \"Hello, World!\"}");
}

TEST(JsonReader, MultiLineDocuments) {
    const std::string image =
        "{\r\n  \"Image\": {\n    \"Width\":  800,\n    \"Height\": 600,\n    \"Title\":  \"View from 15th "
        "Floor\",\n"
        "    \"Thumbnail\": {\n        \"Url\":    \"http://www.example.com/image/481989943\",\n"
        "        \"Height\": 125,\n        \"Width\":  \"100\"\n    },\n    \"IDs\": [116, 943, 234, "
        "38793]\n  }\n}\n";
    Value v;
    ASSERT_EQ(read_text(image, v), 0);
    EXPECT_EQ(v["Image"]["Thumbnail"]["Height"], Value(125.0));
    EXPECT_EQ(v["Image"]["IDs"][3], Value(38793.0));
    EXPECT_EQ(v["Image"]["Thumbnail"]["Url"].as_string(), "http://www.example.com/image/481989943");

    const std::string address =
        "[\n  {\n     \"precision\": \"zip\",\n     \"Latitude\":  37.7668,\n     \"Longitude\": -122.3959,\n"
        "     \"Address\":   \"\",\n     \"City\":      \"SAN FRANCISCO\",\n     \"State\":     \"CA\",\n"
        "     \"Zip\":       \"94107\",\n     \"Country\":   \"US\"\n  }\n]";
    // The same Value is reused, so this read must replace the earlier document completely.
    ASSERT_EQ(read_text(address, v), 0);
    // Equality holds only if the reader produces the same double as the compiler does for this
    // literal.
    EXPECT_EQ(v[0]["Latitude"], Value(37.7668));
    EXPECT_EQ(v[0]["Longitude"], Value(-122.3959));
    EXPECT_EQ(v[0].as_object().size(), 8u);
}

TEST(JsonReader, ResultCodes) {
    struct Case {
        const char* text;
        int code;
    };
    // Where the text stops decides the code. "[1," ends between tokens and gives -1, whereas an
    // unclosed string or block comment is a broken token and gives -2. Blank or comment-only input
    // counts as ended.
    const Case cases[] = {
        {"[1,]", -2},       {"[1 2]", -2},   {"{\"a\" 1}", -2},
        {"{\"a\":1,}", -2}, {"{1:2}", -2},   {"[1,", -1},
        {"{\"a\":", -1},    {"nul", -2},     {"nullx", -2},
        {"+1", -2},         {".5", -2},      {"5.", -2},
        {"1e", -2},         {"1e+", -2},     {"-", -2},
        {"", -1},           {"  \n\t ", -1}, {"/* c */ // d\n", -1},
        {"/* open", -2},    {"/x", -2},      {"\"open", -2},
        {"]", -2},          {"@", -2},       {"[1]", 0},
        {"null", 0},        {"true_", -2},   {"1.5E+3", 0},
        {"-0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(read_code(c.text), c.code) << c.text;
    // The length is passed explicitly because construction from a plain literal would stop at the
    // NUL, leaving "[", which is merely incomplete. The const char* table above cannot hold this
    // case for the same reason.
    EXPECT_EQ(read_code(std::string("[\0]", 3)), -2);  // a NUL byte is no token
}

TEST(JsonReader, CommentsLeadingZerosAndStrings) {
    EXPECT_EQ(read_and_write("/* block */ [1] // line"), "[1]");
    EXPECT_EQ(read_and_write("// line before\n[1]"), "[1]");
    EXPECT_EQ(read_and_write("[ /* a */ 1 /* b */ , // c\n 2 ]"), "[1, 2]");
    // Leading zeros are accepted and the number stays decimal.
    EXPECT_EQ(read_and_write("007"), "7");
    Value v;
    ASSERT_EQ(read_text("\"a\\\"b\"", v), 0);
    EXPECT_EQ(v.as_string(), "a\"b");
    ASSERT_EQ(read_text("{\"k\":1,\"k\":2}", v), 0);
    // With a repeated key the last value wins.
    EXPECT_EQ(v["k"], Value(2.0));
}

TEST(JsonReader, PartialResultAfterError) {
    Value v;
    EXPECT_EQ(read_text("[1, 2, }", v), -2);
    ASSERT_TRUE(v.is_array());
    // Elements read before the error stay in the output, so a caller must look at the code and not
    // at the value alone.
    EXPECT_EQ(v.as_array().size(), 2u);
}

TEST(JsonReader, SuccessiveValuesAndExtraction) {
    std::istringstream in("1 \"two\"\n[3]");
    Reader reader(in);
    Value a, b, c;
    EXPECT_EQ(reader.read(a), 0);
    EXPECT_EQ(reader.read(b), 0);
    EXPECT_EQ(reader.read(c), 0);
    EXPECT_EQ(a, Value(1.0));
    EXPECT_EQ(b, Value("two"));
    EXPECT_EQ(to_string(c), "[3]");

    std::istringstream lines("[1] 2\n3");
    Value x;
    // Each extraction uses a Reader of its own, and that Reader takes input line by line. To read
    // several values from one line, keep a single Reader as above.
    lines >> x;
    EXPECT_EQ(to_string(x), "[1]");
    lines >> x;  // the rest of the first line went with the first reader
    EXPECT_EQ(x, Value(3.0));
}

TEST(JsonReader, DepthLimit) {
    Value v;
    // 256 nested containers are the limit, and the brackets are balanced here so that depth is the
    // only possible cause of the failure at 257. Objects count like arrays.
    EXPECT_EQ(read_text(std::string(256, '[') + std::string(256, ']'), v), 0);
    EXPECT_EQ(read_text(std::string(257, '[') + std::string(257, ']'), v), -2);
    std::string objects;
    for (int i = 0; i < 257; ++i) objects += "{\"a\":";
    objects += "1" + std::string(257, '}');
    EXPECT_EQ(read_text(objects, v), -2);
    // Hostile depth fails without exhausting the stack.
    EXPECT_EQ(read_text(std::string(100000, '['), v), -2);
}

TEST(JsonReader, Unescape) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"\"JSON\"", "JSON"},
        {"\"\\u006E\\u0075\\u006c\\u006C\"", "null"},
        {"\"\\b\\f\\n\\r\\t\\\"\\\\\\/\\q\"", "\b\f\n\r\t\"\\/q"},
        {"\"\\u00e9\\u3042\"", "\xC3\xA9\xE3\x81\x82"},
        {"\"\\uD83D\\uDE00\"", "\xED\xA0\xBD\xED\xB8\x80"},  // halves encoded one by one
        {"\"\\u4Gxx\"", "\x04"},                             // strtoul takes the valid prefix
        {"JSON", ""},
        {"\"ab\ncd\"", "ab"},
        {"\"ab\" tail", "ab"},
        {"\"ab\\u12\"", "ab"},
        {"\"ab\\", "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(unescape(c.in), c.out) << c.in;
    std::ostringstream out;
    unescape(out, "\"x\\ty\"");
    EXPECT_EQ(out.str(), "x\ty");
}

TEST(JsonReader, TokenDump) {
    auto dump_of = [](const std::string& text) {
        std::istringstream in(text);
        Reader reader(in);
        std::ostringstream out;
        for (;;) {
            const Token t = reader.pop_token();
            t.dump(out);
            // Both kinds end the dump; without this exit the loop would never finish.
            if (t.kind == TokenKind::ERROR || t.kind == TokenKind::END) break;
        }
        return out.str();
    };
    // Lines count from 1 and columns from 0: the string starts at column 1 and is three characters
    // wide, so the colon is at 4.
    EXPECT_EQ(
        dump_of("{\"a\":1}"),
        "Token:1:0:BEGIN_OBJECT\nToken:1:1:STRING:[\"a\"]\nToken:1:4:NAME_SEPARATOR\nToken:1:5:NUMBER:[1]\n"
        "Token:1:6:END_OBJECT\nToken:1:8:EOF\n");
    EXPECT_EQ(dump_of("{\"a\":1}\n").substr(dump_of("{\"a\":1}\n").rfind("Token:")), "Token:2:1:EOF\n");
    // pop_token also delivers comments, which read skips.
    EXPECT_EQ(dump_of("[/*c*/ true,\n @"),
              "Token:1:0:BEGIN_ARRAY\nToken:1:1:COMMENT:[/*c*/]\nToken:1:7:TRUE\nToken:1:11:VALUE_SEPARATOR\n"
              "Token:2:1:ERROR\n");
}

}  // namespace
