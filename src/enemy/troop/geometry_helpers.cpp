/*
 * Computes blends, rotation matrices, quaternions and Euler angles in storage owned by the caller,
 * with no state kept between calls. Rotations are built as a RotationMatrix: axis matrices are
 * chained through Matrix3Multiply, and GeomReplaceBasis writes the product over a D3DXMATRIX
 * without losing its scale. The way back divides the row lengths out first, then reads a
 * quaternion or angles from the remaining rotation. The angle order used for building and for
 * reading has to stay matched, since MatrixGetYawPitchRoll inverts exactly the product made by
 * MatrixSetRotationYawPitchRoll.
 */
#include "enemy/troop/geometry_helpers.h"

#include <cmath>

#include "objects/common/object_math.h"

namespace {

constexpr float kGeomHalfPi = 1.5707964f;
constexpr float kGeomEpsilon = 1.1920929e-7f;

float GeomSqrt(float v) {
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}
float GeomSin(float v) {
    return static_cast<float>(std::sin(static_cast<double>(v)));
}
float GeomCos(float v) {
    return static_cast<float>(std::cos(static_cast<double>(v)));
}
float GeomAsin(float v) {
    return static_cast<float>(std::asin(static_cast<double>(v)));
}
float GeomAcos(float v) {
    return static_cast<float>(std::acos(static_cast<double>(v)));
}
float GeomAtan2(float a, float b) {
    return static_cast<float>(std::atan2(static_cast<double>(a), static_cast<double>(b)));
}

// Arguments run along the rows, so a01 is row 0, column 1. With row vectors, row i is where axis i
// ends up after the rotation.
void GeomSetRows(RotationMatrix* out, float a00, float a01, float a02, float a10, float a11, float a12,
                 float a20, float a21, float a22) {
    const float values[3][3] = {{a00, a01, a02}, {a10, a11, a12}, {a20, a21, a22}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out->m[i][j] = values[i][j];
}

// The basis of m replaced by r, each row keeping its length over four elements.
D3DXMATRIX* GeomReplaceBasis(D3DXMATRIX* m, const RotationMatrix& r) {
    float lengths[3];
    // The lengths must be read before the loop below overwrites the rows they are measured from.
    MatrixGetScale(*m, lengths);
    // A row of length 2 receives the new unit row times 2. Column 3 and row 3 are outside both
    // loops, which is what preserves the translation.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) m->m[row][column] = r.m[row][column] * lengths[row];
    return m;
}

}  // namespace

float ClampFloat(float value, float a, float b) {
    // Equal bounds fall through to the second half, which treats b as the lower one. ClampFloat(5,
    // 3, 1) also goes there and returns 3. A NaN value fails every comparison and comes back
    // unchanged.
    if (b > a) {
        if (value < a) return a;
        if (value > b) return b;
        return value;
    }
    if (value < b) return b;
    if (value > a) return a;
    return value;
}

float Vector3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

float Vector3LengthSq(const D3DXVECTOR3* v) {
    return v->x * v->x + v->y * v->y + v->z * v->z;
}

// The weights are 1, 0, 0, 0 at s = 0 and 0, 0, 1, 0 at s = 1, so the curve meets both points
// exactly. At s = 0.5 they are 0.5, 0.125, 0.5 and -0.125. Each output component reads only the
// same component of the inputs, so out may be one of them.
D3DXVECTOR3* HermiteInterpolate(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* t0,
                                const D3DXVECTOR3* p1, const D3DXVECTOR3* t1, float s) {
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = 3.0f * s2 - 2.0f * s3;
    const float h11 = s3 - s2;
    out->x = p0->x * h00 + t0->x * h10 + p1->x * h01 + t1->x * h11;
    out->y = p0->y * h00 + t0->y * h10 + p1->y * h01 + t1->y * h11;
    out->z = p0->z * h00 + t0->z * h10 + p1->z * h01 + t1->z * h11;
    return out;
}

float QuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float QuaternionLength(const D3DXQUATERNION* q) {
    return GeomSqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
}

D3DXQUATERNION* QuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* q0, const D3DXQUATERNION* q1,
                                float t) {
    const float lengths = QuaternionLength(q0) * QuaternionLength(q1);
    // Guards the division below; the test is on the product of both lengths, not on each length
    // alone.
    if (lengths < kGeomEpsilon) {
        *out = *q0;
        return out;
    }
    const float c = QuaternionDot(q0, q1) / lengths;
    // Parallel or opposite inputs would make theta 0 and the division by its sine infinite.
    // Opposite quaternions describe the same rotation, so returning q0 is right for them too.
    if (std::fabs(c) >= 1.0f) {
        *out = *q0;
        return out;
    }
    // q and -q are the same rotation, so a negative cosine is handled by negating the weight of
    // q1. For c = -0.5 and t = 0.5, theta is 60 degrees, w0 is 0.5, w1 is -0.5 and k is about
    // 1.155, giving final weights of about 0.577 and -0.577.
    const float sign = c < 0.0f ? -1.0f : 1.0f;
    const float theta = GeomAcos(ClampFloat(sign * c, -1.0f, 1.0f));
    const float w0 = GeomSin((1.0f - t) * theta);
    const float w1 = GeomSin(sign * t * theta);
    const float k = 1.0f / GeomSin(theta);
    const D3DXQUATERNION a = *q0;
    const D3DXQUATERNION b = *q1;
    out->x = (a.x * w0 + b.x * w1) * k;
    out->y = (a.y * w0 + b.y * w1) * k;
    out->z = (a.z * w0 + b.z * w1) * k;
    out->w = (a.w * w0 + b.w * w1) * k;
    return out;
}

// The signs follow the row-vector layout. For a quarter turn about z, z and w are both about
// 0.7071 and row 0 becomes (0, 1, 0): x turns to y. Swapping the signs of the w terms would invert
// each rotation.
RotationMatrix* QuaternionToRotationMatrix(const D3DXQUATERNION* q, RotationMatrix* out) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    GeomSetRows(out, 1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y),
                2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x),
                2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y));
    return out;
}

D3DXVECTOR3* QuaternionToEuler(const D3DXQUATERNION* q, D3DXVECTOR3* out) {
    RotationMatrix r;
    QuaternionToRotationMatrix(q, &r);
    float angles[3];
    RotationMatrixToEuler(r, angles);
    *out = D3DXVECTOR3(angles[0], angles[1], angles[2]);
    return out;
}

D3DXQUATERNION* MatrixGetRotationQuaternion(const D3DXMATRIX* m, D3DXQUATERNION* out) {
    float lengths[3];
    MatrixGetScale(*m, lengths);
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m->m[i][j] / lengths[i];
    const float trace = r[0][0] + r[1][1] + r[2][2];
    // The branches pick a quaternion component that is large enough to divide by. For a proper
    // rotation each square root is then taken of a value of at least 1, which avoids a division by
    // nearly zero.
    if (trace > 0.0f) {
        // Here s is twice w, and k is 1 / (4w). The identity has trace 3, so s = 2, k = 0.25 and
        // the result is (0, 0, 0, 1).
        const float s = GeomSqrt(trace + 1.0f);
        const float k = 0.5f / s;
        *out = D3DXQUATERNION((r[1][2] - r[2][1]) * k, (r[2][0] - r[0][2]) * k, (r[0][1] - r[1][0]) * k,
                              s / 2.0f);
    } else if (r[0][0] >= r[1][1] && r[0][0] >= r[2][2]) {
        // With x dominant, s is twice x. A half turn about x has the diagonal 1, -1, -1, so s = 2
        // and the result is (1, 0, 0, 0). The next two branches do the same for y and z.
        const float s = GeomSqrt(r[0][0] - r[1][1] - r[2][2] + 1.0f);
        const float k = 0.5f / s;
        *out = D3DXQUATERNION(s / 2.0f, (r[1][0] + r[0][1]) * k, (r[2][0] + r[0][2]) * k,
                              (r[1][2] - r[2][1]) * k);
    } else if (r[1][1] >= r[0][0] && r[1][1] >= r[2][2]) {
        const float s = GeomSqrt(r[1][1] - r[2][2] - r[0][0] + 1.0f);
        const float k = 0.5f / s;
        *out = D3DXQUATERNION((r[1][0] + r[0][1]) * k, s / 2.0f, (r[2][1] + r[1][2]) * k,
                              (r[2][0] - r[0][2]) * k);
    } else {
        const float s = GeomSqrt(r[2][2] - r[0][0] - r[1][1] + 1.0f);
        const float k = 0.5f / s;
        *out = D3DXQUATERNION((r[2][0] + r[0][2]) * k, (r[2][1] + r[1][2]) * k, s / 2.0f,
                              (r[0][1] - r[1][0]) * k);
    }
    return out;
}

// A positive angle turns y towards z; the Y version turns z towards x, and the Z version turns x
// towards y.
RotationMatrix* Matrix3RotationX(float angle, RotationMatrix* out) {
    const float c = GeomCos(angle), s = GeomSin(angle);
    GeomSetRows(out, 1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c);
    return out;
}

RotationMatrix* Matrix3RotationY(float angle, RotationMatrix* out) {
    const float c = GeomCos(angle), s = GeomSin(angle);
    GeomSetRows(out, c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c);
    return out;
}

RotationMatrix* Matrix3RotationZ(float angle, RotationMatrix* out) {
    const float c = GeomCos(angle), s = GeomSin(angle);
    GeomSetRows(out, c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

RotationMatrix* Matrix3Multiply(const RotationMatrix* a, const RotationMatrix* b, RotationMatrix* out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += a->m[i][k] * b->m[k][j];
            // Stored while later sums still read a and b, which is why out needs storage of its
            // own.
            out->m[i][j] = sum;
        }
    }
    return out;
}

D3DXMATRIX* MatrixSetRotationXYZ(D3DXMATRIX* m, float x, float y, float z) {
    RotationMatrix rx, ry, rz, xy, r;
    Matrix3Multiply(Matrix3RotationX(x, &rx), Matrix3RotationY(y, &ry), &xy);
    Matrix3Multiply(&xy, Matrix3RotationZ(z, &rz), &r);
    return GeomReplaceBasis(m, r);
}

// Row 2 of this product is (cos x sin y, -sin x, cos x cos y), the row from which
// MatrixGetYawPitchRoll recovers pitch and yaw.
D3DXMATRIX* MatrixSetRotationYawPitchRoll(D3DXMATRIX* m, float x, float y, float z) {
    RotationMatrix rx, ry, rz, zx, r;
    Matrix3Multiply(Matrix3RotationZ(z, &rz), Matrix3RotationX(x, &rx), &zx);
    Matrix3Multiply(&zx, Matrix3RotationY(y, &ry), &r);
    return GeomReplaceBasis(m, r);
}

// At a pitch of -pi/2 the matrix only holds the sum of yaw and roll, and at pi/2 only roll minus
// yaw. The early returns report that one angle as roll.
D3DXVECTOR3* MatrixGetYawPitchRoll(D3DXVECTOR3* out, const D3DXMATRIX* m) {
    float lengths[3];
    MatrixGetScale(*m, lengths);
    const float l0 = lengths[0], l1 = lengths[1], l2 = lengths[2];
    // The stored element is compared, not the normalised one: equal for unit rows.
    if (m->_32 >= 1.0f) {
        *out = D3DXVECTOR3(-kGeomHalfPi, 0.0f, -GeomAtan2(m->_13, m->_11));
        return out;
    }
    if (m->_32 <= -1.0f) {
        *out = D3DXVECTOR3(kGeomHalfPi, 0.0f, GeomAtan2(m->_13, m->_11));
        return out;
    }
    // Rounding can push the ratio slightly past 1, where the arcsine would be NaN, hence the
    // clamp.
    out->x = GeomAsin(ClampFloat(-m->_32 / l2, -1.0f, 1.0f));
    // Both elements lie in row 2, so its length cancels out in the arctangent.
    out->y = GeomAtan2(m->_31, m->_33);
    // These elements come from different rows. Multiplying each by the other row's length gives
    // both the factor l0 * l1, so unequal scales don't skew the roll.
    out->z = GeomAtan2(m->_12 * l1, m->_22 * l0);
    return out;
}
