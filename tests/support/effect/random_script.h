// The runtime generator's formula (64-bit shift-xor, 31-bit words) on a state of its own, seeded
// like the runtime's: tests derive the values a node must have drawn, in the order it must draw them.
#pragma once

#include <cstdint>

namespace testsupport {

class RandomScript {
public:
    explicit RandomScript(uint32_t seed) : m_State(seed) {}
    uint32_t Word() {
        uint64_t x = m_State;
        x ^= static_cast<uint32_t>(0xAC897965u << (static_cast<uint32_t>(x) & 3));
        x = x ^ ((x ^ (x << 1)) << 2) ^ ((x ^ (x >> 1)) >> 2);
        m_State = x;
        return static_cast<uint32_t>(x) & 0x7FFFFFFFu;
    }
    float Float(float max) { return static_cast<float>(Word()) * max * (1.0f / 2147483648.0f); }
    float Range(float lo, float hi) { return lo + Float(hi - lo); }
    int32_t Int(uint32_t max) { return static_cast<int32_t>(Word() % (uint64_t(max) + 1)); }
    int32_t IntRange(int32_t lo, int32_t hi) {
        return lo == hi ? lo : int32_t(uint32_t(lo) + uint32_t(Int(uint32_t(hi) - uint32_t(lo))));
    }

private:
    uint64_t m_State;
};

}  // namespace testsupport
