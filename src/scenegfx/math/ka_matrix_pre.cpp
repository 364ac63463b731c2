/*
 * Applies elementary transforms in front of a matrix, in place. Each rotation gets a sine and
 * cosine and lets TurnRows blend the two rows it affects, all four words included, while scaling
 * goes through the general affine product and so also resets the fourth column.
 */
#include "scenegfx/math/ka_matrix_pre.h"

#include "effect/core/qmx_math.h"
#include "scenegfx/math/ka_matrix_affine.h"
#include "xw/math/xw_math_types.h"

namespace {

// Rows a, b (four words each) := c a + s b, c b - s a.
void TurnRows(float* a, float* b, float s, float c) {
    for (int i = 0; i < 4; ++i) {
        const float oldA = a[i];
        const float oldB = b[i];
        a[i] = c * oldA + s * oldB;
        b[i] = c * oldB - s * oldA;
    }
}

}  // namespace

void MatrixSetIdentity(float* m) {
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void MatrixPreRotateX(float* m, int32_t angle) {
    float s = 0.0f;
    float c = 0.0f;
    QmxSinCosAngle(angle, &s, &c);
    TurnRows(&m[4], &m[8], s, c);
}

void MatrixPreRotateY(float* m, int32_t angle) {
    float s = 0.0f;
    float c = 0.0f;
    QmxSinCosAngle(angle, &s, &c);
    TurnRows(&m[0], &m[8], -s, c);
}

void MatrixPreRotateZ(float* m, int32_t angle) {
    float s = 0.0f;
    float c = 0.0f;
    QmxSinCosAngle(angle, &s, &c);
    TurnRows(&m[0], &m[4], s, c);
}

void MatrixPreRotateXYZ(float* m, int32_t x, int32_t y, int32_t z) {
    // Left multiplication puts the latest factor first, so Z is done first and X last to give Rx x
    // Ry x Rz x m.
    if (z != 0) MatrixPreRotateZ(m, z);
    if (y != 0) MatrixPreRotateY(m, y);
    if (x != 0) MatrixPreRotateX(m, x);
}

void MatrixPreScale(float* m, float sx, float sy, float sz) {
    const float scale[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1};
    MatrixPreMultiplyAffine(m, scale);
}

void MatrixPreTranslate(float* m, float x, float y, float z) {
    // Only row 3 is written and rows 0 to 2 are only read, so no temporary is needed.
    for (int i = 0; i < 3; ++i) m[12 + i] += x * m[i] + y * m[4 + i] + z * m[8 + i];
    m[15] = 1.0f;
}

int32_t MatrixFloatToInt(float value) {
    return xwmath::TruncToInt32(value);
}
