// The applied render-state record: what the layer wants the graphics library to use. Setters change
// the record and clear a validity bit; KaFlushRenderState pushes only the invalid groups.
#pragma once

#include <cstdint>

inline constexpr uint32_t KA_RS_RENDER_VALID = 0x1;
inline constexpr uint32_t KA_RS_LIGHT_VALID = 0x10;

void KaFlushRenderState();
// Zeroes the record and sets the defaults (the render group is then invalid).
void KaResetRenderState();
// Clears both validity bits.
void KaInvalidateRenderState();
