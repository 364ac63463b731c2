/*
 * Converts rotations between matrices and quaternions and fetches the camera position as a
 * three-component vector.
 */
#include "enemy/soldier/soldier_math.h"

#include <cmath>

#include "objects/common/object_math.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/math/ka_math_types.h"

// Expects rows of unit length. Each branch takes the root for the largest or a sufficiently large
// component, so the division by r stays well away from zero. The identity has trace 3, giving r =
// 2 and (0, 0, 0, 1); a half turn about X has trace -1, takes the second branch and gives (1, 0,
// 0, 0).
D3DXQUATERNION* MatrixToQuaternion(D3DXQUATERNION* out, const D3DXMATRIX& m) {
    const float m00 = m._11, m01 = m._12, m02 = m._13;
    const float m10 = m._21, m11 = m._22, m12 = m._23;
    const float m20 = m._31, m21 = m._32, m22 = m._33;
    const float trace = m00 + m11 + m22;
    if (trace > 0.0f) {
        const float r = std::sqrt(trace + 1.0f);
        const float f = 0.5f / r;
        *out = D3DXQUATERNION((m12 - m21) * f, (m20 - m02) * f, (m01 - m10) * f, r * 0.5f);
    } else if (m00 >= m11 && m00 >= m22) {
        const float r = std::sqrt(m00 - m11 - m22 + 1.0f);
        const float f = 0.5f / r;
        *out = D3DXQUATERNION(r * 0.5f, (m01 + m10) * f, (m02 + m20) * f, (m12 - m21) * f);
    } else if (m11 >= m22) {
        const float r = std::sqrt(m11 - m22 - m00 + 1.0f);
        const float f = 0.5f / r;
        *out = D3DXQUATERNION((m01 + m10) * f, r * 0.5f, (m12 + m21) * f, (m20 - m02) * f);
    } else {
        const float r = std::sqrt(m22 - m00 - m11 + 1.0f);
        const float f = 0.5f / r;
        *out = D3DXQUATERNION((m02 + m20) * f, (m12 + m21) * f, r * 0.5f, (m01 - m10) * f);
    }
    return out;
}

D3DXMATRIX* QuaternionToMatrixKeepScale(D3DXMATRIX* m, const D3DXQUATERNION& q) {
    float scale[3];
    // The row lengths must be read before the loop overwrites the rows.
    MatrixGetScale(*m, scale);
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &q);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m->m[r][c] = rotation.m[r][c];
    MatrixScaleRows(m, scale);
    return m;
}

D3DXVECTOR3* GetCameraPosition3(D3DXVECTOR3* out) {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    *out = D3DXVECTOR3(eye.x, eye.y, eye.z);
    return out;
}
