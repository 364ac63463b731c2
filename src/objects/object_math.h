// Small conversions shared by the gameplay objects: a library matrix as a scene matrix, and three
// consecutive EX_PARAM values as a vector.
#pragma once

#include <cstdint>
#include <cstring>

#include "game/script_globals.h"
#include "platform/d3d9/d3dx_math.h"
#include "scenegfx/math/ka_math_types.h"

// The same sixteen floats as the scene's matrix type.
inline KaMatrix ToKaMatrix(const D3DXMATRIX& matrix) {
    KaMatrix out;
    std::memcpy(out.m, matrix.m, sizeof out.m);
    return out;
}

// EX_PARAM<first> to EX_PARAM<first + 2>.
inline D3DXVECTOR3 ExParamVector(int32_t first) {
    return D3DXVECTOR3(GetExParamNumber(first), GetExParamNumber(first + 1), GetExParamNumber(first + 2));
}
