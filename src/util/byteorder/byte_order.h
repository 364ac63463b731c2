// 32-bit values between the host's (little-endian) order and big-endian (network) order.
#pragma once

#include <bit>
#include <cstdint>

namespace prj {

static_assert(std::endian::native == std::endian::little, "be_uint32 assumes a little-endian host");

// The value with its four bytes reversed.
constexpr uint32_t swap32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}
constexpr int32_t swap32(int32_t value) {
    return static_cast<int32_t>(swap32(static_cast<uint32_t>(value)));
}

// A 32-bit field stored in big-endian order.
struct be_uint32 {
    be_uint32() = default;
    constexpr be_uint32(uint32_t native) : value(swap32(native)) {}

    uint32_t value = 0;  // as stored: big-endian
};
static_assert(sizeof(be_uint32) == 4);

// Four bytes, most significant first, written byte by byte whatever the host's order.
struct be_bytes32 {
    be_bytes32() = default;
    constexpr be_bytes32(uint32_t native) { *this = native; }
    constexpr be_bytes32& operator=(uint32_t native) {
        bytes[0] = static_cast<uint8_t>(native >> 24);
        bytes[1] = static_cast<uint8_t>(native >> 16);
        bytes[2] = static_cast<uint8_t>(native >> 8);
        bytes[3] = static_cast<uint8_t>(native);
        return *this;
    }

    uint8_t bytes[4] = {};
};
static_assert(sizeof(be_bytes32) == 4);

}  // namespace prj
