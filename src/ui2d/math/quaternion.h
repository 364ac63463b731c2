// Quaternions (w the scalar part) and axis-angle rotations of the 2D layer's math.
#pragma once

#include <cmath>

#include "ui2d/math/vector.h"

namespace ui2d {

template <class T>
struct AxisAngleT {
    T x = 0, y = 0, z = 0;  // axis
    T angle = 0;            // radians
};

template <class T>
struct QuatT {
    static constexpr int kSize = 4;
    T x = 0, y = 0, z = 0, w = 0;
    T* Data() { return &x; }
    const T* Data() const { return &x; }
};

template <class T>
T NormSquared(const QuatT<T>& q) {
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}
template <class T>
T Dot(const QuatT<T>& a, const QuatT<T>& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// A zero quaternion stays as it is.
template <class T>
QuatT<T> Normalize(const QuatT<T>& q) {
    const T norm = static_cast<T>(std::sqrt(static_cast<double>(NormSquared(q))));
    if (norm == 0) return q;
    return q * (1 / norm);
}

// Hamilton product.
template <class T>
QuatT<T> operator*(const QuatT<T>& a, const QuatT<T>& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// Unchanged when q is zero.
template <class T>
QuatT<T> Inverse(const QuatT<T>& q) {
    const T n = NormSquared(q);
    if (n == 0) return q;
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}
// a / b = a * b^-1; a unchanged when b is zero.
template <class T>
QuatT<T> operator/(const QuatT<T>& a, const QuatT<T>& b) {
    if (NormSquared(b) == 0) return a;
    return a * Inverse(b);
}

template <class T>
QuatT<T> QuatFromAxisAngle(const AxisAngleT<T>& aa) {
    const Vec3T<T> axis = Normalize(Vec3T<T>{aa.x, aa.y, aa.z});
    const double h = static_cast<double>(aa.angle) * 0.5;
    const T s = static_cast<T>(std::sin(h));
    return {axis.x * s, axis.y * s, axis.z * s, static_cast<T>(std::cos(h))};
}
template <class T>
AxisAngleT<T> ToAxisAngle(const QuatT<T>& q) {
    AxisAngleT<T> out;
    out.angle = static_cast<T>(2.0 * std::acos(static_cast<double>(q.w)));
    const T s = static_cast<T>(std::sqrt(static_cast<double>(1 - q.w * q.w)));
    if (s == 0) {
        out.x = q.x, out.y = q.y, out.z = q.z;
    } else {
        out.x = q.x / s, out.y = q.y / s, out.z = q.z / s;
    }
    return out;
}

// The shorter arc is not chosen: a negative dot product goes the long way round.
template <class T>
QuatT<T> Slerp(const QuatT<T>& from, const QuatT<T>& to, T t) {
    const QuatT<T> a = Normalize(from);
    const QuatT<T> b = Normalize(to);
    const T d = Dot(a, b);
    if (d >= 1) return a;
    const double theta = std::acos(static_cast<double>(d));
    const double s = std::sin(theta);
    if (s == 0) return a;
    const T wa = static_cast<T>(std::sin((1.0 - t) * theta) / s);
    const T wb = static_cast<T>(std::sin(t * theta) / s);
    return a * wa + b * wb;
}

using Quat = QuatT<float>;
using AxisAngle = AxisAngleT<float>;

}  // namespace ui2d
