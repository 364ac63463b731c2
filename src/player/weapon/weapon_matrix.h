// The scene layer's matrices and the D3DX ones share one row-vector layout; these copy between
// them, and the few vector steps the weapons' placement and spreads share.
#pragma once

#include <cmath>
#include <cstring>

#include "platform/d3d9/d3dx_math.h"
#include "scenegfx/math/ka_math_types.h"

inline D3DXMATRIX WeaponToD3DX(const KaMatrix& m) {
    D3DXMATRIX out;
    std::memcpy(&out, &m, sizeof(out));
    return out;
}

inline KaMatrix WeaponToKa(const D3DXMATRIX& m) {
    KaMatrix out;
    std::memcpy(&out, &m, sizeof(out));
    return out;
}

inline D3DXVECTOR3 WeaponTranslationOf(const D3DXMATRIX& m) {
    return D3DXVECTOR3(m._41, m._42, m._43);
}

inline D3DXVECTOR4 WeaponTransform4(const D3DXVECTOR4& v, const D3DXMATRIX& m) {
    D3DXVECTOR4 out;
    D3DXVec4Transform(&out, &v, &m);
    return out;
}

// As a direction (no translation).
inline D3DXVECTOR3 WeaponTransformNormal(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &v, &m);
    return out;
}

// A zero vector stays zero.
inline D3DXVECTOR4 WeaponNormalize4(const D3DXVECTOR4& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
    if (!(length > 0.0f)) return v;
    return D3DXVECTOR4(v.x / length, v.y / length, v.z / length, v.w / length);
}

inline float WeaponLength3(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A zero vector stays zero.
inline D3DXVECTOR3 WeaponNormalize3(const D3DXVECTOR3& v) {
    const float length = WeaponLength3(v);
    return length > 0.0f ? v / length : v;
}
