/*
 * Checks the low-level move, fill and byte swap routines on small buffers whose complete contents
 * are compared afterwards, so bytes written outside the target range show up as well. Counts are
 * in bytes for the moves but in units for the fills.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/memory/vo_mem_util.h"

namespace {

std::string Bytes(const uint8_t* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

TEST(VoMemMove, OverlapSafeInEveryUnitAndDirection) {
    using Move = void* (*)(void*, const void*, uint32_t);
    struct Case {
        Move move;
        // Offsets into the ten-letter buffer. The last case needs a backward copy even though the
        // pointers are one byte apart and not aligned: going forwards, the first word would
        // overwrite byte 4 with 'd' before the second word reads it, giving "aabcddfghj".
        int from, to;
        uint32_t count;
        const char* expected;
    } cases[] = {
        {VoMemMove8, 0, 2, 5, "ababcdehij"},   // destination above: backwards
        {VoMemMove8, 2, 0, 5, "cdefgfghij"},   // destination below: forwards
        {VoMemMove8, 3, 3, 5, "abcdefghij"},   // same pointer
        {VoMemMove16, 0, 2, 5, "ababcdghij"},  // two units, odd byte ignored
        {VoMemMove16, 2, 0, 6, "cdefghghij"},
        {VoMemMove32, 0, 4, 7, "abcdabcdij"},  // one unit, remainder ignored
        {VoMemMove32, 2, 0, 8, "cdefghijij"},
        {VoMemMove32, 0, 1, 8, "aabcdefghj"},
    };
    for (const Case& c : cases) {
        uint8_t buffer[10];
        std::memcpy(buffer, "abcdefghij", 10);
        EXPECT_EQ(c.move(buffer + c.to, buffer + c.from, c.count), buffer + c.to);
        EXPECT_EQ(Bytes(buffer, 10), c.expected) << c.from << "->" << c.to << " " << c.count;
    }
}

TEST(VoMemFill, WordsThenTail) {
    uint8_t buffer[12];
    std::memset(buffer, '.', sizeof(buffer));
    // Seven bytes from an odd offset are not a whole number of words; the dots on both sides show
    // that nothing beyond them is written.
    VoMemFill8(buffer + 1, 'x', 7);
    EXPECT_EQ(Bytes(buffer, 12), ".xxxxxxx....");

    std::memset(buffer, '.', sizeof(buffer));
    VoMemFill16(buffer + 1, 0x6261, 3);  // "ab" in memory
    EXPECT_EQ(Bytes(buffer, 12), ".ababab.....");

    std::memset(buffer, '.', sizeof(buffer));
    // Returns the fill value, not the pointer as the moves do. Two units write eight bytes, low
    // byte first.
    EXPECT_EQ(VoMemFill32(buffer + 2, 0x64636261, 2), 0x64636261u);
    EXPECT_EQ(Bytes(buffer, 12), "..abcdabcd..");
    // A count of 0 writes nothing, so the dot at the start stays.
    VoMemFill32(buffer, 0, 0);
    EXPECT_EQ(buffer[0], '.');
}

TEST(VoByteSwap, ReversesBytes) {
    struct Case {
        uint32_t in, out32;
        uint16_t out16;
    } cases[] = {{0x12345678, 0x78563412, 0x7856},
                 {0, 0, 0},
                 {0xFF000001, 0x010000FF, 0x0100},
                 {0x41434F56, 0x564F4341, 0x564F}};
    for (const Case& c : cases) {
        EXPECT_EQ(VoByteSwap32(c.in), c.out32);
        // The cast keeps the low half only: 0x12345678 becomes 0x5678, which swaps to 0x7856.
        EXPECT_EQ(VoByteSwap16(static_cast<uint16_t>(c.in)), c.out16);
    }
}
