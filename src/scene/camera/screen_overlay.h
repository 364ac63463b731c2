// Pieces shared by the full-screen overlays (blur and cross-fade): the overlay alpha byte, the
// four-vertex strip over a rectangle, and the channel's 16-bit sort word held at 0xFFFF while an
// overlay is queued.
#pragma once

#include <cstdint>

#include "scenegfx/prim/ka_prim_batch.h"

class KaEnv;

// trunc(x × 255) as a byte, clamped to 0..255; NaN gives 0.
uint32_t OverlayAlphaByte(float x);
// Vertex i takes the right edge when bit 0 of i is set, the bottom edge when bit 1 is set; u and
// v are those bits; z = -1.
void OverlayBuildQuad(KaPrimVertexPCT out[4], float left, float top, float right, float bottom, uint32_t color);

// Saves the environment's 16-bit sort word and sets it to 0xFFFF; the destructor puts it back.
class OverlaySortWordScope {
public:
    explicit OverlaySortWordScope(KaEnv* env);
    ~OverlaySortWordScope();
    OverlaySortWordScope(const OverlaySortWordScope&) = delete;
    OverlaySortWordScope& operator=(const OverlaySortWordScope&) = delete;

private:
    KaEnv* m_Env;
    uint16_t m_Saved = 0;
};
