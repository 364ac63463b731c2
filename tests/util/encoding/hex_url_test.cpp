#include "util/encoding/hex_url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HexCodec, EncodeDecode) {
    const std::string text = "0123456789:;<=>?";
    EXPECT_EQ(prj::hex_encode(text), "303132333435363738393A3B3C3D3E3F");
    EXPECT_EQ(prj::hex_decode(prj::hex_encode(text)), text);
    EXPECT_EQ(prj::hex_encode(std::string("\0\xff", 2)), "00FF");
    EXPECT_EQ(prj::hex_decode("12345"), "\x01\x23\x45");
    EXPECT_EQ(prj::hex_decode("aBcD"), "\xab\xcd");
    EXPECT_EQ(prj::hex_decode("G1234"), "");       // odd length, bad lone digit
    EXPECT_EQ(prj::hex_decode("4142zz43"), "AB");  // stops at the bad pair
    EXPECT_EQ(prj::hex_decode(""), "");
}

TEST(HexCodec, LowerCaseWriters) {
    char buf[5] = {};
    prj::hex_byte_lower(buf, 0xAF);
    EXPECT_STREQ(buf, "af");
    prj::hex_u16_lower(buf, 0x12A3EF);
    EXPECT_STREQ(buf, "a3ef");
}

TEST(UrlCodec, EncodeDecode) {
    const std::string text = "0123456789:;<=>?";
    EXPECT_EQ(prj::url_encode(text), "0123456789%3A%3B%3C%3D%3E%3F");
    EXPECT_EQ(prj::url_decode(prj::url_encode(text)), text);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-._~";
    EXPECT_EQ(prj::url_encode(letters), letters);
    EXPECT_EQ(prj::url_encode("a b+\xC3\xA9"), "a%20b%2B%C3%A9");
    EXPECT_EQ(prj::url_decode("a+b%2f%2F"), "a b//");
    EXPECT_EQ(prj::url_decode("abc%4"), "abc");
    EXPECT_EQ(prj::url_decode("ab%G1cd"), "ab");
}

TEST(UrlCodec, DecodeIntoBuffer) {
    char buf[8];
    EXPECT_EQ(prj::url_decode_to(nullptr, 8, "a", 1), -1);
    EXPECT_EQ(prj::url_decode_to(buf, 8, nullptr, 1), -1);
    EXPECT_EQ(prj::url_decode_to(buf, 8, "a+%41", 5), 3);
    EXPECT_EQ(std::string(buf, 3), "a A");
    EXPECT_EQ(prj::url_decode_to(buf, 8, "ab\0cd", 5), 2);
    EXPECT_EQ(prj::url_decode_to(buf, 3, "abcdef", 6), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(prj::url_decode_to(buf, 8, "x%4", 3), 1);
}

}  // namespace
