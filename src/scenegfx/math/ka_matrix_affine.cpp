/*
 * Composes two affine matrices through a local array, because writing into m directly would
 * overwrite rows that the sums for later rows still read.
 */
#include "scenegfx/math/ka_matrix_affine.h"

void MatrixPreMultiplyAffine(float* m, const float* a) {
    float out[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            float sum = a[row * 4 + 0] * m[0 * 4 + col] + a[row * 4 + 1] * m[1 * 4 + col] +
                        a[row * 4 + 2] * m[2 * 4 + col];
            out[row * 4 + col] = row == 3 ? sum + m[12 + col] : sum;
        }
        out[row * 4 + 3] = row == 3 ? 1.0f : 0.0f;
    }
    for (int i = 0; i < 16; ++i) m[i] = out[i];
}
