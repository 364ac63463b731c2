#include "util/byteorder/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ByteOrder, Swap32ReversesBytes) {
    EXPECT_EQ(prj::swap32(0x11223344u), 0x44332211u);
    EXPECT_EQ(prj::swap32(prj::swap32(0x11223344u)), 0x11223344u);
    EXPECT_EQ(prj::swap32(0x000000FFu), 0xFF000000u);
    EXPECT_EQ(prj::swap32(int32_t{-2}), static_cast<int32_t>(0xFEFFFFFFu));
    static_assert(prj::swap32(0x80000001u) == 0x01000080u);
}

TEST(ByteOrder, BigEndianTypesStoreMostSignificantByteFirst) {
    const uint8_t expected[4] = {0x11, 0x22, 0x33, 0x44};

    const prj::be_uint32 field(0x11223344u);
    uint8_t stored[4];
    std::memcpy(stored, &field, 4);
    EXPECT_EQ(std::memcmp(stored, expected, 4), 0);

    prj::be_bytes32 bytes(0x11223344u);
    EXPECT_EQ(std::memcmp(bytes.bytes, expected, 4), 0);
    bytes = 0xA0B0C0D0u;
    const uint8_t reassigned[4] = {0xA0, 0xB0, 0xC0, 0xD0};
    EXPECT_EQ(std::memcmp(&bytes, reassigned, 4), 0);
}

}  // namespace
