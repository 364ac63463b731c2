#include "enemy/soldier/soldier_math.h"

#include <cmath>

#include "objects/common/object_math.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scenegfx/math/ka_math_types.h"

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
    MatrixGetScale(*m, scale);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    m->_11 = 1.0f - 2.0f * (y * y + z * z);
    m->_12 = 2.0f * (x * y + w * z);
    m->_13 = 2.0f * (x * z - w * y);
    m->_21 = 2.0f * (x * y - w * z);
    m->_22 = 1.0f - 2.0f * (x * x + z * z);
    m->_23 = 2.0f * (y * z + w * x);
    m->_31 = 2.0f * (x * z + w * y);
    m->_32 = 2.0f * (y * z - w * x);
    m->_33 = 1.0f - 2.0f * (x * x + y * y);
    MatrixScaleRows(m, scale);
    return m;
}

D3DXVECTOR3* GetCameraPosition3(D3DXVECTOR3* out) {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    *out = D3DXVECTOR3(eye.x, eye.y, eye.z);
    return out;
}
