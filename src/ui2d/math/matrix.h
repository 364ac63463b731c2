// Row-major matrices acting on column vectors (p' = M * p; in A * B a point meets B first) of
// the 2D layer's math: Mat3, Mat34 (rotation in columns 0-2, translation in column 3) and Mat4
// (translation in elements 3, 7 and 11). Separate from the scene layer's matrices, which store
// the opposite way round; the two are never mixed.
#pragma once

#include <cmath>
#include <type_traits>

#include "ui2d/math/quaternion.h"
#include "ui2d/math/vector.h"

namespace ui2d {

template <class T, int N>
using VecOf = std::conditional_t<N == 2, Vec2T<T>, std::conditional_t<N == 3, Vec3T<T>, Vec4T<T>>>;

template <class T, int R, int C>
struct MatT {
    static constexpr int kRows = R;
    static constexpr int kCols = C;
    static constexpr int kSize = R * C;
    T m[R * C] = {};

    static MatT Zero() { return {}; }
    // Ones on the diagonal; a Mat34's translation column stays zero.
    static MatT Identity() {
        MatT out;
        for (int i = 0; i < R && i < C; ++i) out(i, i) = 1;
        return out;
    }

    T& operator()(int row, int col) { return m[row * C + col]; }
    T operator()(int row, int col) const { return m[row * C + col]; }
    T* Data() { return m; }
    const T* Data() const { return m; }

    VecOf<T, C> GetRow(int row) const {
        VecOf<T, C> out;
        for (int c = 0; c < C; ++c) out.Data()[c] = (*this)(row, c);
        return out;
    }
    void SetRow(int row, const VecOf<T, C>& v) {
        for (int c = 0; c < C; ++c) (*this)(row, c) = v.Data()[c];
    }
    VecOf<T, R> GetColumn(int col) const {
        VecOf<T, R> out;
        for (int r = 0; r < R; ++r) out.Data()[r] = (*this)(r, col);
        return out;
    }
    void SetColumn(int col, const VecOf<T, R>& v) {
        for (int r = 0; r < R; ++r) (*this)(r, col) = v.Data()[r];
    }
};

using Mat3 = MatT<float, 3, 3>;
using Mat34 = MatT<float, 3, 4>;
using Mat4 = MatT<float, 4, 4>;

template <class T, int R, int C>
MatT<T, R, C> AddScalar(MatT<T, R, C> a, T s) {
    for (T& e : a.m) e += s;
    return a;
}

// The 3 x 3 part of a Mat34 or Mat4, and its translation column.
template <class T, int R, int C>
MatT<T, 3, 3> Part3(const MatT<T, R, C>& a) {
    MatT<T, 3, 3> out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out(r, c) = a(r, c);
    return out;
}
template <class T, int R, int C>
void SetPart3(MatT<T, R, C>* a, const MatT<T, 3, 3>& part) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) (*a)(r, c) = part(r, c);
}
template <class T, int R>
Vec3T<T> GetTranslation(const MatT<T, R, 4>& a) {
    return {a(0, 3), a(1, 3), a(2, 3)};
}
template <class T, int R>
void SetTranslation(MatT<T, R, 4>* a, const Vec3T<T>& t) {
    (*a)(0, 3) = t.x, (*a)(1, 3) = t.y, (*a)(2, 3) = t.z;
}

template <class T, int R, int K, int C>
MatT<T, R, C> operator*(const MatT<T, R, K>& a, const MatT<T, K, C>& b) {
    MatT<T, R, C> out;
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c) {
            T sum = 0;
            for (int k = 0; k < K; ++k) sum += a(r, k) * b(k, c);
            out(r, c) = sum;
        }
    return out;
}
template <class T, int N>
MatT<T, N, N> Transpose(const MatT<T, N, N>& a) {
    MatT<T, N, N> out;
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) out(r, c) = a(c, r);
    return out;
}
// Aᵀ * B and A * Bᵀ.
template <class T, int N>
MatT<T, N, N> TransposeMul(const MatT<T, N, N>& a, const MatT<T, N, N>& b) {
    return Transpose(a) * b;
}
template <class T, int N>
MatT<T, N, N> MulTranspose(const MatT<T, N, N>& a, const MatT<T, N, N>& b) {
    return a * Transpose(b);
}

// Cofactor expansion along the first row.
template <class T>
T Determinant(const MatT<T, 3, 3>& a) {
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

// The 2 x 2 minors of rows 0-1 (s) and rows 2-3 (c) that both the determinant and the
// adjugate of a Mat4 are built from.
template <class T>
struct Mat4Minors {
    T s[6], c[6];
    explicit Mat4Minors(const MatT<T, 4, 4>& a) {
        s[0] = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
        s[1] = a(0, 0) * a(1, 2) - a(0, 2) * a(1, 0);
        s[2] = a(0, 0) * a(1, 3) - a(0, 3) * a(1, 0);
        s[3] = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
        s[4] = a(0, 1) * a(1, 3) - a(0, 3) * a(1, 1);
        s[5] = a(0, 2) * a(1, 3) - a(0, 3) * a(1, 2);
        c[0] = a(2, 0) * a(3, 1) - a(2, 1) * a(3, 0);
        c[1] = a(2, 0) * a(3, 2) - a(2, 2) * a(3, 0);
        c[2] = a(2, 0) * a(3, 3) - a(2, 3) * a(3, 0);
        c[3] = a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1);
        c[4] = a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1);
        c[5] = a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2);
    }
    T Determinant() const { return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0]; }
};

template <class T>
T Determinant(const MatT<T, 4, 4>& a) {
    return Mat4Minors<T>(a).Determinant();
}

// Adjugate over determinant; a matrix whose determinant is exactly 0 is left as it was.
template <class T>
void Invert(MatT<T, 3, 3>* matrix) {
    const MatT<T, 3, 3>& a = *matrix;
    const T det = Determinant(a);
    if (det == 0) return;
    MatT<T, 3, 3> adj;
    adj(0, 0) = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    adj(0, 1) = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
    adj(0, 2) = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    adj(1, 0) = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    adj(1, 1) = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
    adj(1, 2) = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
    adj(2, 0) = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    adj(2, 1) = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
    adj(2, 2) = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    *matrix = adj * (1 / det);
}
template <class T>
void Invert(MatT<T, 4, 4>* matrix) {
    const MatT<T, 4, 4>& a = *matrix;
    const Mat4Minors<T> k(a);
    const T det = k.Determinant();
    if (det == 0) return;
    const T* s = k.s;
    const T* c = k.c;
    MatT<T, 4, 4> b;
    b(0, 0) = a(1, 1) * c[5] - a(1, 2) * c[4] + a(1, 3) * c[3];
    b(0, 1) = -a(0, 1) * c[5] + a(0, 2) * c[4] - a(0, 3) * c[3];
    b(0, 2) = a(3, 1) * s[5] - a(3, 2) * s[4] + a(3, 3) * s[3];
    b(0, 3) = -a(2, 1) * s[5] + a(2, 2) * s[4] - a(2, 3) * s[3];
    b(1, 0) = -a(1, 0) * c[5] + a(1, 2) * c[2] - a(1, 3) * c[1];
    b(1, 1) = a(0, 0) * c[5] - a(0, 2) * c[2] + a(0, 3) * c[1];
    b(1, 2) = -a(3, 0) * s[5] + a(3, 2) * s[2] - a(3, 3) * s[1];
    b(1, 3) = a(2, 0) * s[5] - a(2, 2) * s[2] + a(2, 3) * s[1];
    b(2, 0) = a(1, 0) * c[4] - a(1, 1) * c[2] + a(1, 3) * c[0];
    b(2, 1) = -a(0, 0) * c[4] + a(0, 1) * c[2] - a(0, 3) * c[0];
    b(2, 2) = a(3, 0) * s[4] - a(3, 1) * s[2] + a(3, 3) * s[0];
    b(2, 3) = -a(2, 0) * s[4] + a(2, 1) * s[2] - a(2, 3) * s[0];
    b(3, 0) = -a(1, 0) * c[3] + a(1, 1) * c[1] - a(1, 2) * c[0];
    b(3, 1) = a(0, 0) * c[3] - a(0, 1) * c[1] + a(0, 2) * c[0];
    b(3, 2) = -a(3, 0) * s[3] + a(3, 1) * s[1] - a(3, 2) * s[0];
    b(3, 3) = a(2, 0) * s[3] - a(2, 1) * s[1] + a(2, 2) * s[0];
    *matrix = b * (1 / det);
}
template <class M>
M Inverse(M a) {
    Invert(&a);
    return a;
}

// Rigid Mat34: the rotation transposed and the translation -(Rᵀ t).
template <class T>
MatT<T, 3, 4> RigidInverse(const MatT<T, 3, 4>& a) {
    MatT<T, 3, 4> out;
    SetPart3(&out, Transpose(Part3(a)));
    const Vec3T<T> t = GetTranslation(a);
    for (int r = 0; r < 3; ++r) out(r, 3) = -(a(0, r) * t.x + a(1, r) * t.y + a(2, r) * t.z);
    return out;
}
// Rᵀ (p - t).
template <class T>
Vec3T<T> InverseTransformPoint(const MatT<T, 3, 4>& a, const Vec3T<T>& p) {
    const Vec3T<T> d = p - GetTranslation(a);
    return {a(0, 0) * d.x + a(1, 0) * d.y + a(2, 0) * d.z, a(0, 1) * d.x + a(1, 1) * d.y + a(2, 1) * d.z,
            a(0, 2) * d.x + a(1, 2) * d.y + a(2, 2) * d.z};
}

// Transforms: rotation only (3 x 3 part), a point (with the translation of a 4-column matrix)
// and, for a Mat4, a Vec4 through all four rows.
template <class T, int R, int C>
Vec3T<T> TransformVector(const MatT<T, R, C>& a, const Vec3T<T>& v) {
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}
template <class T, int R, int C>
Vec3T<T> TransformPoint(const MatT<T, R, C>& a, const Vec3T<T>& p) {
    Vec3T<T> out = TransformVector(a, p);
    if constexpr (C == 4) out += GetTranslation(a);
    return out;
}
template <class T>
Vec4T<T> Transform(const MatT<T, 4, 4>& a, const Vec4T<T>& v) {
    Vec4T<T> out;
    for (int r = 0; r < 4; ++r) out.Data()[r] = a(r, 0) * v.x + a(r, 1) * v.y + a(r, 2) * v.z + a(r, 3) * v.w;
    return out;
}
// count points of three floats each; in and out may be the same array.
template <class T, int R, int C>
void TransformPoints(const MatT<T, R, C>& a, const T* in, T* out, int count) {
    for (int i = 0; i < count; ++i) {
        const Vec3T<T> p = TransformPoint(a, Vec3T<T>{in[3 * i], in[3 * i + 1], in[3 * i + 2]});
        out[3 * i] = p.x, out[3 * i + 1] = p.y, out[3 * i + 2] = p.z;
    }
}

// Rotations: the 3 x 3 part set on an identity Mat3 or Mat4.
template <class M>
M RotationX(float a) {
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    M out = M::Identity();
    out(1, 1) = c, out(1, 2) = -s, out(2, 1) = s, out(2, 2) = c;
    return out;
}
template <class M>
M RotationY(float a) {
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    M out = M::Identity();
    out(0, 0) = c, out(0, 2) = s, out(2, 0) = -s, out(2, 2) = c;
    return out;
}
template <class M>
M RotationZ(float a) {
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    M out = M::Identity();
    out(0, 0) = c, out(0, 1) = -s, out(1, 0) = s, out(1, 1) = c;
    return out;
}
// The axis is normalised first; a zero axis stays zero.
template <class M>
M RotationFromAxisAngle(const AxisAngle& aa) {
    const Vec3 n = Normalize(Vec3{aa.x, aa.y, aa.z});
    const float c = static_cast<float>(std::cos(static_cast<double>(aa.angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(aa.angle)));
    const float t = 1.0f - c;
    M out = M::Identity();
    out(0, 0) = n.x * n.x * t + c, out(1, 1) = n.y * n.y * t + c, out(2, 2) = n.z * n.z * t + c;
    out(0, 1) = n.x * n.y * t - n.z * s, out(1, 0) = n.x * n.y * t + n.z * s;
    out(0, 2) = n.x * n.z * t + n.y * s, out(2, 0) = n.x * n.z * t - n.y * s;
    out(1, 2) = n.y * n.z * t - n.x * s, out(2, 1) = n.y * n.z * t + n.x * s;
    return out;
}
template <class M>
M RotationFromQuat(const Quat& q) {
    const float n = NormSquared(q);
    const float s = n > 0 ? 2.0f / n : 0.0f;
    M out = M::Identity();
    out(0, 0) = 1 - s * (q.y * q.y + q.z * q.z), out(1, 1) = 1 - s * (q.x * q.x + q.z * q.z);
    out(2, 2) = 1 - s * (q.x * q.x + q.y * q.y);
    out(0, 1) = s * (q.x * q.y - q.w * q.z), out(1, 0) = s * (q.x * q.y + q.w * q.z);
    out(0, 2) = s * (q.x * q.z + q.w * q.y), out(2, 0) = s * (q.x * q.z - q.w * q.y);
    out(1, 2) = s * (q.y * q.z - q.w * q.x), out(2, 1) = s * (q.y * q.z + q.w * q.x);
    return out;
}

// Column normalising, orthonormalising, uniform scale and the split of the 3 x 3 part.
template <class T, int R, int C>
void NormalizeColumns(MatT<T, R, C>* a) {
    for (int c = 0; c < 3; ++c) {
        const Vec3T<T> col = Normalize(Vec3T<T>{(*a)(0, c), (*a)(1, c), (*a)(2, c)});
        (*a)(0, c) = col.x, (*a)(1, c) = col.y, (*a)(2, c) = col.z;
    }
}
// Columns 0 and 1 normalised, column 2 = column 0 x column 1.
template <class T, int R, int C>
void Orthonormalize(MatT<T, R, C>* a) {
    NormalizeColumns(a);
    const Vec3T<T> z = Cross(Vec3T<T>{(*a)(0, 0), (*a)(1, 0), (*a)(2, 0)}, Vec3T<T>{(*a)(0, 1), (*a)(1, 1), (*a)(2, 1)});
    (*a)(0, 2) = z.x, (*a)(1, 2) = z.y, (*a)(2, 2) = z.z;
}
// sqrt(sum of the squares of the nine elements / 3).
template <class T, int R, int C>
T UniformScale(const MatT<T, R, C>& a) {
    double sum = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) sum += static_cast<double>(a(r, c) * a(r, c));
    return static_cast<T>(std::sqrt(sum / 3.0));
}
template <class T, int R>
void Split(const MatT<T, R, 4>& a, Vec3T<T>* translation, MatT<T, 3, 3>* rotation, T* scale) {
    *translation = GetTranslation(a);
    *rotation = Part3(a);
    NormalizeColumns(rotation);
    *scale = UniformScale(a);
}
// Replaces the rotation of a Mat4 and keeps its uniform scale.
inline void SetRotationKeepScale(Mat4* a, const Mat3& rotation) {
    const float scale = UniformScale(*a);
    SetPart3(a, rotation * scale);
}

// Mat4 constructions.
inline Mat4 UniformScaleMatrix(float s) {
    Mat4 out;
    out(0, 0) = out(1, 1) = out(2, 2) = s;
    out(3, 3) = 1;
    return out;
}
inline Mat3 UniformScaleMatrix3(float s) {
    Mat3 out;
    out(0, 0) = out(1, 1) = out(2, 2) = s;
    return out;
}
inline Mat4 TranslationMatrix(const Vec3& t) {
    Mat4 out = Mat4::Identity();
    SetTranslation(&out, t);
    return out;
}
// Diagonal s, translation p * s.
inline Mat4 ScaleTranslationMatrix(float s, const Vec3& p) {
    Mat4 out = UniformScaleMatrix(s);
    SetTranslation(&out, p * s);
    return out;
}
// A rotation times a uniform scale, with a translation.
inline Mat4 RotationScaleTranslation(const Mat3& rotation, float scale, const Vec3& t) {
    Mat4 out = Mat4::Identity();
    SetPart3(&out, rotation * scale);
    SetTranslation(&out, t);
    return out;
}
inline Mat4 RotationScaleTranslation(const Quat& q, float scale, const Vec3& t) {
    return RotationScaleTranslation(RotationFromQuat<Mat3>(q), scale, t);
}

// Post-multiplications of a Mat4: M = M * X.
inline void RotateX(Mat4* a, float angle) {
    *a = *a * RotationX<Mat4>(angle);
}
inline void RotateY(Mat4* a, float angle) {
    *a = *a * RotationY<Mat4>(angle);
}
inline void RotateZ(Mat4* a, float angle) {
    *a = *a * RotationZ<Mat4>(angle);
}
inline void RotateXYZ(Mat4* a, const Vec3& r) {
    RotateX(a, r.x), RotateY(a, r.y), RotateZ(a, r.z);
}
inline void RotateYXZ(Mat4* a, const Vec3& r) {
    RotateY(a, r.y), RotateX(a, r.x), RotateZ(a, r.z);
}
inline void RotateZXY(Mat4* a, const Vec3& r) {
    RotateZ(a, r.z), RotateX(a, r.x), RotateY(a, r.y);
}
inline void RotateZYX(Mat4* a, const Vec3& r) {
    RotateZ(a, r.z), RotateY(a, r.y), RotateX(a, r.x);
}
inline void Rotate(Mat4* a, const AxisAngle& aa) {
    *a = *a * RotationFromAxisAngle<Mat4>(aa);
}
// Columns 0-2 times (sx, sy, sz).
inline void Scale(Mat4* a, const Vec3& s) {
    for (int r = 0; r < 4; ++r) (*a)(r, 0) *= s.x, (*a)(r, 1) *= s.y, (*a)(r, 2) *= s.z;
}
inline void Scale(Mat4* a, const Vec4& s) {
    Scale(a, HomogeneousDivide(s));
}
inline void Translate(Mat4* a, const Vec3& t) {
    for (int r = 0; r < 4; ++r) (*a)(r, 3) += (*a)(r, 0) * t.x + (*a)(r, 1) * t.y + (*a)(r, 2) * t.z;
}
inline void Translate(Mat4* a, const Vec4& t) {
    Translate(a, HomogeneousDivide(t));
}

// Quaternion and axis-angle from the 3 x 3 part of a Mat3 or Mat34. A non-negative trace takes
// the scalar branch; otherwise the largest diagonal element, ties going to the earlier one.
template <int R, int C>
Quat QuatFromMatrix(const MatT<float, R, C>& a) {
    const float m00 = a(0, 0), m11 = a(1, 1), m22 = a(2, 2);
    const float trace = m00 + m11 + m22;
    auto root = [](float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); };
    Quat q;
    if (trace >= 0) {
        const float r = root(trace + 1);
        const float f = 0.5f / r;
        q.w = r / 2, q.x = (a(2, 1) - a(1, 2)) * f, q.y = (a(0, 2) - a(2, 0)) * f, q.z = (a(1, 0) - a(0, 1)) * f;
    } else if (m00 >= m11 && m00 >= m22) {
        const float r = root(m00 - (m11 + m22) + 1);
        const float f = 0.5f / r;
        q.x = r / 2, q.y = (a(0, 1) + a(1, 0)) * f, q.z = (a(0, 2) + a(2, 0)) * f, q.w = (a(2, 1) - a(1, 2)) * f;
    } else if (m11 >= m22) {
        const float r = root(m11 - (m00 + m22) + 1);
        const float f = 0.5f / r;
        q.y = r / 2, q.x = (a(0, 1) + a(1, 0)) * f, q.z = (a(1, 2) + a(2, 1)) * f, q.w = (a(0, 2) - a(2, 0)) * f;
    } else {
        const float r = root(m22 - (m00 + m11) + 1);
        const float f = 0.5f / r;
        q.z = r / 2, q.x = (a(0, 2) + a(2, 0)) * f, q.y = (a(1, 2) + a(2, 1)) * f, q.w = (a(1, 0) - a(0, 1)) * f;
    }
    if constexpr (C == 4) q = Normalize(q);
    return q;
}
template <int R, int C>
AxisAngle AxisAngleFromMatrix(const MatT<float, R, C>& a) {
    const Vec3 axis = Normalize(Vec3{a(2, 1) - a(1, 2), a(0, 2) - a(2, 0), a(1, 0) - a(0, 1)});
    const double angle = std::acos(static_cast<double>((a(0, 0) + a(1, 1) + a(2, 2) - 1) * 0.5f));
    return {axis.x, axis.y, axis.z, static_cast<float>(angle)};
}

}  // namespace ui2d
