// The entries' billboard turns.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

// Turns m about its own position so that the mode's axis points along its position direction
// (mode 0x1000, 0x2000 or 0x4000).
void KaEntryBillboard(KaMatrix* m, uint32_t mode);
// The same computed from source, written into destination.
void KaEntryBillboardFrom(KaMatrix* destination, const KaMatrix* source, uint32_t mode);
