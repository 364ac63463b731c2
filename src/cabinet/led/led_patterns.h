// The 39 named lamp patterns: for each, a lamp program per lamp group (gun-base support, lever,
// outer light) and whether it interrupts the group's background program.
//
// A program is a run of 32-bit words, an operation code followed by its parameters:
//   1 Set v                       output value v, go on
//   2 Wait n                      stay n real-time frames (-1: for good), then go on
//   3 Loop                        back to the start
//   4, 5, 6, 7, 10, 11 Blink a b p   a while (shared timer mod p) < p / 2, else b; stays here
//   8 Cycle c1 ... c5 p           c1 to c5 over fifths of p on the shared timer; stays here
//   12 End                        the request is finished
#pragma once

#include <cstdint>

inline constexpr int32_t LED_OP_SET = 1;
inline constexpr int32_t LED_OP_WAIT = 2;
inline constexpr int32_t LED_OP_LOOP = 3;
inline constexpr int32_t LED_OP_BLINK = 4;
inline constexpr int32_t LED_OP_CYCLE = 8;
inline constexpr int32_t LED_OP_END = 12;
inline constexpr int32_t LED_WAIT_FOREVER = -1;

inline constexpr int32_t LED_GROUP_GUN_BASE = 0;
inline constexpr int32_t LED_GROUP_LEVER = 1;
inline constexpr int32_t LED_GROUP_OUTER_LIGHT = 2;
inline constexpr int32_t LED_PATTERN_COUNT = 39;

struct LedPattern {
    const char* name;
    bool interrupt;
    const int32_t* programs[3];  // by group; null: the pattern leaves that group alone
};

// The pattern of an id 0-38; null for any other id.
const LedPattern* LedPattern_Find(uint32_t id);
