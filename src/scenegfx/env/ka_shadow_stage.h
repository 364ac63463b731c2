// A shadow-stage record of an environment: a shadow source surface, its projection matrix and
// the shadow colour, applied into the graphics library's shadow slot 0 or 1.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class KaTextureSurface;

struct KaShadowStageRecord {
    // No surface, identity matrix, black.
    KaShadowStageRecord();

    // 1, or 0 when the slot is above 1 or the record has no surface.
    int32_t Apply(int32_t slot) const;

    KaTextureSurface* surface;
    KaMatrix matrix;
    float colour[3];
};
