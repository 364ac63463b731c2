#include "enemy/troop/geometry_helpers.h"

#include <cmath>

namespace {

constexpr float kGeomHalfPi = 1.5707964f;

float GeomSqrt(float v) {
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}
float GeomAsin(float v) {
    return static_cast<float>(std::asin(static_cast<double>(v)));
}
float GeomAtan2(float a, float b) {
    return static_cast<float>(std::atan2(static_cast<double>(a), static_cast<double>(b)));
}
// Length of a row over all four of its elements.
float GeomRowLength(const D3DXMATRIX& m, int row) {
    const float* r = m.m[row];
    return GeomSqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
}

}  // namespace

D3DXVECTOR3* MatrixGetYawPitchRoll(D3DXVECTOR3* out, const D3DXMATRIX* m) {
    const float l0 = GeomRowLength(*m, 0);
    const float l1 = GeomRowLength(*m, 1);
    const float l2 = GeomRowLength(*m, 2);
    // The stored element is compared, not the normalised one: equal for unit rows.
    if (m->_32 >= 1.0f) {
        *out = D3DXVECTOR3(-kGeomHalfPi, 0.0f, -GeomAtan2(m->_13, m->_11));
        return out;
    }
    if (m->_32 <= -1.0f) {
        *out = D3DXVECTOR3(kGeomHalfPi, 0.0f, GeomAtan2(m->_13, m->_11));
        return out;
    }
    float sinPitch = -m->_32 / l2;
    if (sinPitch < -1.0f) sinPitch = -1.0f;
    if (sinPitch > 1.0f) sinPitch = 1.0f;
    out->x = GeomAsin(sinPitch);
    out->y = GeomAtan2(m->_31, m->_33);
    out->z = GeomAtan2(m->_12 * l1, m->_22 * l0);
    return out;
}

D3DXMATRIX* MatrixSetRotationYawPitchRoll(D3DXMATRIX* m, float x, float y, float z) {
    float lengths[3];
    for (int row = 0; row < 3; ++row) {
        const float* r = m->m[row];
        lengths[row] = GeomSqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    }
    D3DXMATRIX rotation;
    D3DXMatrixRotationYawPitchRoll(&rotation, y, x, z);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) m->m[row][column] = rotation.m[row][column] * lengths[row];
    }
    return m;
}
