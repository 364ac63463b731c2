/*
 * Measures vectors and rewrites the rotation part of row-vector matrices while carrying their row
 * lengths over. The rotation writers read those lengths with MatrixGetScale before they overwrite
 * the upper 3 x 3, then put them back. MatrixSetRotationFromTo sits on top: it derives an axis and
 * an angle from two directions, passes them to MatrixSetRotationAxisAngle, and uses
 * MatrixClearRotation when there is no turn to make. Nothing is kept between calls.
 */
#include "objects/math/object_matrix.h"

#include <cmath>

namespace {

constexpr float kRotationEpsilon = 1e-5f;

bool NearZero(float value) {
    return value - 0.0f <= kRotationEpsilon && 0.0f - value <= kRotationEpsilon;
}

}  // namespace

float VectorLength(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The new vector is complete before it is assigned, so out may be the same object as v.
D3DXVECTOR3* VectorNormalized(const D3DXVECTOR3& v, D3DXVECTOR3* out) {
    const float length = VectorLength(v);
    if (length > 0.0f) {
        const float inverse = 1.0f / length;
        *out = D3DXVECTOR3(v.x * inverse, v.y * inverse, v.z * inverse);
    } else {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    return out;
}

D3DXVECTOR3* MatrixGetTranslation(const D3DXMATRIX& matrix, D3DXVECTOR3* out) {
    *out = D3DXVECTOR3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]);
    return out;
}

void MatrixGetScale(const D3DXMATRIX& matrix, float out[3]) {
    for (int r = 0; r < 3; ++r) {
        const float* row = matrix.m[r];
        out[r] = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2] + row[3] * row[3]);
    }
}

void MatrixScaleRows(D3DXMATRIX* matrix, const float scale[3]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) matrix->m[r][c] *= scale[r];
    }
}

// As row 0, (0, 3, 4, 0) has length 5 and becomes (5, 0, 0).
void MatrixClearRotation(D3DXMATRIX* matrix) {
    float scale[3];
    MatrixGetScale(*matrix, scale);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) matrix->m[r][c] = r == c ? scale[r] : 0.0f;
    }
}

void MatrixSetRotationAxisAngle(D3DXMATRIX* matrix, const D3DXVECTOR3& axis, float angle) {
    float scale[3];
    MatrixGetScale(*matrix, scale);
    const float x = axis.x, y = axis.y, z = axis.z;
    const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    // Laid out for row vectors: a quarter turn about (0, 0, 1) gives row 0 = (0, 1, 0), so +X
    // turns to +Y.
    const float rows[3][3] = {{x * x * k + c, x * y * k + z * s, x * z * k - y * s},
                              {x * y * k - z * s, y * y * k + c, y * z * k + x * s},
                              {x * z * k + y * s, y * z * k - x * s, z * z * k + c}};
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) matrix->m[r][col] = rows[r][col];
    }
    MatrixScaleRows(matrix, scale);
}

void MatrixSetRotationFromTo(D3DXMATRIX* matrix, const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    if (matrix == nullptr) return;
    if (NearZero(VectorLength(from)) || NearZero(VectorLength(to))) {
        MatrixClearRotation(matrix);
        return;
    }
    D3DXVECTOR3 nf, nt;
    VectorNormalized(from, &nf);
    VectorNormalized(to, &nt);
    const float d = nf.x * nt.x + nf.y * nt.y + nf.z * nt.z;
    // Rounding can push the dot product just past 1 or -1, where acos returns NaN, so both ends
    // are handled apart.
    const float angle = d <= -1.0f ? 3.1415927f : d >= 1.0f ? 0.0f : std::acos(d);
    D3DXVECTOR3 axis(from.y * to.z - from.z * to.y, from.z * to.x - from.x * to.z, from.x * to.y - from.y * to.x);
    if (NearZero(VectorLength(axis))) {
        if (NearZero(angle)) {
            MatrixClearRotation(matrix);
            return;
        }
        // Opposite directions have no usable cross product. Each branch swaps two components and
        // negates one, which gives a perpendicular axis: (2, 0, 0) yields (0, -2, 0). The
        // component tested is above 0, so the axis cannot be zero.
        if (from.x > 0.0f) {
            axis = D3DXVECTOR3(from.y, -from.x, 0.0f);
        } else if (to.x > 0.0f) {
            axis = D3DXVECTOR3(to.y, -to.x, 0.0f);
        } else if (from.y > 0.0f) {
            axis = D3DXVECTOR3(from.y, -from.x, 0.0f);
        } else if (to.y > 0.0f) {
            axis = D3DXVECTOR3(to.y, -to.x, 0.0f);
        } else if (from.z > 0.0f) {
            axis = D3DXVECTOR3(0.0f, from.z, -from.y);
        } else if (to.z > 0.0f) {
            axis = D3DXVECTOR3(0.0f, to.z, -to.y);
        } else {
            MatrixClearRotation(matrix);
            return;
        }
    }
    D3DXVECTOR3 unit;
    MatrixSetRotationAxisAngle(matrix, *VectorNormalized(axis, &unit), angle);
}
