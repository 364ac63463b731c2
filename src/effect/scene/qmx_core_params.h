// The core parameter record a node record's core reference points to. The same record drives the
// node's own core and, when the node is a child record of another core, that core's maker for it.
//
// Core parameter record (100 bytes, little-endian):
//   0x00 (not read)                 0x04 flags (QMX_CORE_FLAG_*)
//   0x08 start delay (f32) or, for the root of a tree (core types 4, 6, 7), end mode (i32)
//   0x0c start delay bound          0x10 life (< 0 unlimited)      0x14 life bound
//   0x18 maker end                  0x1c maker end bound
//   0x20 nodes per emission (i32)   0x24 its bound
//   0x28 interval (< 0 once)        0x2c interval bound
//   0x30 probability in percent     0x34 emissions (i32, <= 0 unlimited)   0x38 its bound
//   0x3c stop time (<= 0 none)      0x40 stop time bound
//   0x44 view-cull radius, update   0x48 view-cull radius, draw
//   0x4c far distance, update       0x50 far distance, draw
//   0x54 post a notice when made    0x58, 0x5c, 0x60 the notice's three values
// A float pair (value, bound) with bound > 0 is floor(random in [value, bound + 1]); an integer
// pair with value > 0 and bound > value is a random integer in [value, bound].
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t QMX_CORE_FLAG_CULL_UPDATE_VIEW = 0x1;
inline constexpr uint32_t QMX_CORE_FLAG_CULL_DRAW_VIEW = 0x2;
inline constexpr uint32_t QMX_CORE_FLAG_CULL_UPDATE_FAR = 0x4;
inline constexpr uint32_t QMX_CORE_FLAG_CULL_DRAW_FAR = 0x8;
inline constexpr uint32_t QMX_CORE_FLAG_FIRST_ALWAYS = 0x10;

// End mode of a tree root: the effect ends when the root has no live child.
inline constexpr int32_t QMX_CORE_END_WHEN_CHILDLESS = 2;

struct QmxCoreParams {
    uint32_t word00;        // 0x00
    uint32_t flags;         // 0x04
    union {                 // 0x08: read by core type
        float startDelay;
        int32_t endMode;
    };
    float startDelayBound;  // 0x0c
    float life;             // 0x10
    float lifeBound;        // 0x14
    float makerEnd;         // 0x18
    float makerEndBound;    // 0x1c
    int32_t perEmission;    // 0x20
    int32_t perEmissionBound;  // 0x24
    float interval;         // 0x28
    float intervalBound;    // 0x2c
    uint32_t probability;   // 0x30
    int32_t emissions;      // 0x34
    int32_t emissionsBound; // 0x38
    float stopTime;         // 0x3c
    float stopTimeBound;    // 0x40
    float cullRadiusUpdate; // 0x44
    float cullRadiusDraw;   // 0x48
    float farUpdate;        // 0x4c
    float farDraw;          // 0x50
    int32_t notice;         // 0x54
    int32_t noticeValues[3];  // 0x58
};
static_assert(sizeof(QmxCoreParams) == 100);
static_assert(offsetof(QmxCoreParams, startDelay) == 0x08);
static_assert(offsetof(QmxCoreParams, perEmission) == 0x20);
static_assert(offsetof(QmxCoreParams, probability) == 0x30);
static_assert(offsetof(QmxCoreParams, cullRadiusUpdate) == 0x44);
static_assert(offsetof(QmxCoreParams, notice) == 0x54);

namespace qmx {
// The randomised pairs; each draws from the runtime's generator only when the pair is a range.
float CoreRandomFloat(float value, float bound);
int32_t CoreRandomInt(int32_t value, int32_t bound);
}  // namespace qmx
