#include "effect/scene/qmx_matrix_inverse_affine.h"

void MatrixInverseAffine(QmxMatrix* matrix) {
    if (matrix == nullptr) return;
    float (&m)[4][4] = matrix->m;
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float determinant = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (determinant == 0.0f) {
        *matrix = QmxMatrix{};
        m[3][3] = 1.0f;
        return;
    }
    const float r = 1.0f / determinant;
    float inverse[3][3];
    inverse[0][0] = c00 * r;
    inverse[1][0] = c01 * r;
    inverse[2][0] = c02 * r;
    inverse[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * r;
    inverse[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * r;
    inverse[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * r;
    inverse[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * r;
    inverse[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * r;
    inverse[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * r;
    const float t[3] = {m[3][0], m[3][1], m[3][2]};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) m[row][column] = inverse[row][column];
        m[row][3] = 0.0f;
    }
    for (int column = 0; column < 3; ++column)
        m[3][column] = -(t[0] * inverse[0][column] + t[1] * inverse[1][column] + t[2] * inverse[2][column]);
    m[3][3] = 1.0f;
}
