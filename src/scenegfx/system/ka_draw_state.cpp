/*
 * Holds the scene layer's draw switches as plain file-level values with getters and setters, and
 * paces frames with KaFrameWait. The draw flags and the group mask are changed by an and-mask
 * followed by an or-mask, so a bit in the or-mask ends up set whatever the and-mask says. The
 * default draw modes are stored twice, in their own word and in the draw flags.
 */
#include "platform/win32/perf_counter.h"
#include "platform/win32/thread.h"
#include "scenegfx/system/ka_system.h"
#include "scenegfx/system/ka_system_state.h"

namespace {
uint64_t g_drawFlags = 0x000F0000u;
uint32_t g_drawGroupMask = 0x307;
int32_t g_opaquePass = 1;
int32_t g_cullingEnable = 1;
int32_t g_groupFilter = 0;
uint32_t g_textureSelectors = 0x000F0000u;
// Kept apart from the draw flags, which every attribute block rewrites.
uint32_t g_defaultDrawModes = 0x000F0000u;
int32_t g_textureVariant = 0;
}  // namespace

uint64_t KaGetDrawFlags() { return g_drawFlags; }

void KaModifyDrawFlags(uint32_t andLow, uint32_t andHigh, uint32_t orLow, uint32_t orHigh) {
    const uint64_t andMask = uint64_t{andHigh} << 32 | andLow;
    const uint64_t orMask = uint64_t{orHigh} << 32 | orLow;
    g_drawFlags = (g_drawFlags & andMask) | orMask;
}

uint32_t KaGetDrawGroupMask() { return g_drawGroupMask; }
void KaModifyDrawGroupMask(uint32_t andMask, uint32_t orMask) {
    g_drawGroupMask = (g_drawGroupMask & andMask) | orMask;
}
int32_t KaGetOpaquePassFlag() { return g_opaquePass; }
void KaSetOpaquePassFlag(int32_t flag) { g_opaquePass = flag; }
int32_t KaGetCullingEnable() { return g_cullingEnable; }
void KaSetCullingEnable(int32_t enable) { g_cullingEnable = enable; }
int32_t KaGetGroupFilterSwitch() { return g_groupFilter; }
void KaSetGroupFilterSwitch(int32_t enable) { g_groupFilter = enable; }

void KaSetDefaultDrawModes(uint32_t a, uint32_t b) {
    constexpr uint32_t kDefaultDrawModeBits = 0xF0000u;
    // With a 1 and b 2 the word is 0x90000; higher bits of either are cut off, so 5 acts as 1.
    g_defaultDrawModes = (a & 3u) << 16 | (b & 3u) << 18;
    KaModifyDrawFlags(~kDefaultDrawModeBits, ~0u, g_defaultDrawModes, 0u);
}

uint32_t KaGetDefaultDrawModeBits() { return g_defaultDrawModes; }

void KaSetTextureSelectors(uint32_t a, uint32_t b) {
    g_textureSelectors = (a & 3u) << 16 | (b & 3u) << 18;
}

void KaGetTextureSelectors(uint32_t* a, uint32_t* b) {
    if (a != nullptr) *a = (g_textureSelectors >> 16) & 3u;
    if (b != nullptr) *b = (g_textureSelectors >> 18) & 3u;
}

void KaSetTextureVariantSwitch(int32_t value) { g_textureVariant = value; }
int32_t KaGetTextureVariantSwitch() { return g_textureVariant; }

void KaFrameWait() {
    KaSystemState& s = KaSystemStateRecord();
    if (s.waitFrequency <= 0) {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        s.waitFrequency = f.QuadPart;
    }
    // With a 10,000,000 Hz counter an interval is 166,666 ticks, so a wait count of 2 puts the
    // target 333,332 ticks after the previous base.
    const int64_t interval = s.waitFrequency / 60;
    const int64_t target = s.waitPrevious + int64_t{s.frameWaitCount} * interval;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const int64_t began = now.QuadPart;
    while (now.QuadPart < target) {
        Sleep(0);
        QueryPerformanceCounter(&now);
    }
    // Lateness of up to one interval keeps the planned target, so the next wait shortens and the
    // average rate holds. Beyond that the base moves to the arrival time; otherwise a long stall
    // would be followed by a run of frames without waiting.
    s.waitPrevious = began - target > interval ? began : target;
}
