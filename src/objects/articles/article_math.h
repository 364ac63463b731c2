// Small conversions shared by the flying-rock articles: a library matrix as a scene matrix, and
// three consecutive EX_PARAM values as a vector.
#pragma once

#include <cstdint>
#include <cstring>

#include "game/script_globals.h"
#include "platform/d3d9/d3dx_math.h"
#include "scenegfx/math/ka_math_types.h"

inline KaMatrix ArticleToKa(const D3DXMATRIX& m) {
    KaMatrix out;
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

// EX_PARAM<first> to EX_PARAM<first + 2>.
inline D3DXVECTOR3 ArticleExVector(int32_t first) {
    return D3DXVECTOR3(GetExParamNumber(first), GetExParamNumber(first + 1), GetExParamNumber(first + 2));
}
