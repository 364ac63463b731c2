#include "objects/math/object_matrix.h"

#include <cmath>
#include <numbers>

namespace {

float Length(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Any unit vector perpendicular to the unit vector v.
D3DXVECTOR3 Perpendicular(const D3DXVECTOR3& v) {
    const D3DXVECTOR3 axis =
        std::fabs(v.x) < 0.9f ? D3DXVECTOR3(1.0f, 0.0f, 0.0f) : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &v, &axis);
    D3DXVec3Normalize(&out, &out);
    return out;
}

}  // namespace

void MatrixSetRotationFromTo(D3DXMATRIX* matrix, const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    if (matrix == nullptr) return;
    float rowLength[3];
    for (int r = 0; r < 3; ++r)
        rowLength[r] = Length(D3DXVECTOR3(matrix->m[r][0], matrix->m[r][1], matrix->m[r][2]));
    D3DXMATRIX rotation;
    D3DXMatrixIdentity(&rotation);
    const float fromLength = Length(from), toLength = Length(to);
    if (fromLength > 0.0f && toLength > 0.0f) {
        D3DXVECTOR3 a(from.x / fromLength, from.y / fromLength, from.z / fromLength);
        D3DXVECTOR3 b(to.x / toLength, to.y / toLength, to.z / toLength);
        const float dot = D3DXVec3Dot(&a, &b);
        D3DXVECTOR3 axis;
        D3DXVec3Cross(&axis, &a, &b);
        if (dot <= -1.0f || (Length(axis) == 0.0f && dot < 0.0f)) {
            axis = Perpendicular(a);
            D3DXMatrixRotationAxis(&rotation, &axis, std::numbers::pi_v<float>);
        } else if (dot < 1.0f && Length(axis) > 0.0f) {
            D3DXVec3Normalize(&axis, &axis);
            D3DXMatrixRotationAxis(&rotation, &axis, std::acos(dot));
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) matrix->m[r][c] = rotation.m[r][c] * rowLength[r];
    }
}
