#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "util/encoding/utf8_point.h"
#include "util/encoding/varint.h"

namespace {

std::string varuint_bytes(uint32_t v) {
    std::ostringstream out;
    prj::write_varuint(out, v);
    return out.str();
}

std::string varint_bytes(int32_t v) {
    std::ostringstream out;
    prj::write_varint(out, v);
    return out.str();
}

TEST(Varint, EncodedBytes) {
    EXPECT_EQ(varuint_bytes(0), std::string(1, '\0'));
    EXPECT_EQ(varuint_bytes(1), "\x01");
    EXPECT_EQ(varuint_bytes(150), "\x96\x01");
    EXPECT_EQ(varuint_bytes(0xFFFFFFFFu), "\xFF\xFF\xFF\xFF\x0F");
    EXPECT_EQ(varint_bytes(1), "\x02");
    EXPECT_EQ(varint_bytes(-1), "\x01");
    EXPECT_EQ(varint_bytes(INT32_MIN), "\xFF\xFF\xFF\xFF\x0F");
    EXPECT_EQ(varint_bytes(INT32_MAX), "\xFE\xFF\xFF\xFF\x0F");
}

TEST(Varint, RoundTripsAndStrings) {
    std::stringstream io;
    const int32_t signed_values[] = {0, 1, -1, 63, -64, 12345678, INT32_MIN, INT32_MAX};
    for (int32_t v : signed_values) prj::write_varint(io, v);
    prj::write_varuint(io, 0xDEADBEEF);
    prj::write_string(io, std::string("a\0b", 3));
    prj::write_string(io, "");
    for (int32_t v : signed_values) EXPECT_EQ(prj::read_varint(io), v);
    EXPECT_EQ(prj::read_varuint(io), 0xDEADBEEFu);
    EXPECT_EQ(prj::read_string(io), std::string("a\0b", 3));
    EXPECT_EQ(prj::read_string(io), "");
    EXPECT_EQ(prj::read_varuint(io), 0u);  // stream exhausted
}

TEST(Varint, HostileInput) {
    // A length of 4 GiB - 1 with three bytes behind it gives those three bytes, not a huge buffer.
    std::istringstream huge(
        std::string("\xFF\xFF\xFF\xFF\x0F"
                    "abc",
                    8));
    EXPECT_EQ(prj::read_string(huge), "abc");
    // A 7-byte encoding: bits past the 32nd are dropped and the next value still reads.
    std::istringstream longer(std::string("\x81\x80\x80\x80\x80\x80\x00\x05", 8));
    EXPECT_EQ(prj::read_varuint(longer), 1u);
    EXPECT_EQ(prj::read_varuint(longer), 5u);
    std::istringstream cut("\x96");
    EXPECT_EQ(prj::read_varuint(cut), 0x16u);
}

TEST(Utf8Point, Encode) {
    struct Case {
        uint32_t cp;
        std::string bytes;
    };
    const Case cases[] = {{0x41, "A"},
                          {0xE9, "\xC3\xA9"},
                          {0x7FF, "\xDF\xBF"},
                          {0x3042, "\xE3\x81\x82"},
                          {0xFFFF, "\xEF\xBF\xBF"},
                          {0x1F600, "\xF0\x9F\x98\x80"},
                          {0x10FFFF, "\xF4\x8F\xBF\xBF"},
                          {0xD800, ""},
                          {0xDFFF, ""},
                          {0x110000, ""}};
    for (const auto& c : cases) {
        std::string s = "x";
        prj::utf8_append(s, c.cp);
        EXPECT_EQ(s, "x" + c.bytes) << c.cp;
        char buf[4];
        EXPECT_EQ(prj::utf8_encode(buf, c.cp) - buf, static_cast<long>(c.bytes.size())) << c.cp;
    }
}

}  // namespace
