// Fixed-size float vectors of the 2D layer's math: Vec2, Vec3, Vec4 and the byte colour Color4.
// The element-wise families (arithmetic, comparison, hash, clamping, distances) are written once
// over the elements in memory order and shared by the three vector templates.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>

namespace ui2d {

template <class T>
struct Vec2T {
    static constexpr int kSize = 2;
    T x = 0, y = 0;
    T* Data() { return &x; }
    const T* Data() const { return &x; }
};

template <class T>
struct Vec3T {
    static constexpr int kSize = 3;
    T x = 0, y = 0, z = 0;
    T* Data() { return &x; }
    const T* Data() const { return &x; }
};

template <class T>
struct Vec4T {
    static constexpr int kSize = 4;
    T x = 0, y = 0, z = 0, w = 0;

    static Vec4T Point(const Vec3T<T>& v) { return {v.x, v.y, v.z, T(1)}; }
    static Vec4T Direction(const Vec3T<T>& v) { return {v.x, v.y, v.z, T(0)}; }
    static Vec4T From(const Vec3T<T>& v, T w) { return {v.x, v.y, v.z, w}; }
    static Vec4T UnitZ() { return {T(0), T(0), T(1), T(0)}; }

    T* Data() { return &x; }
    const T* Data() const { return &x; }
};

// Anything laid out as kSize consecutive elements: the vectors, quaternions and matrices.
template <class V>
concept ElementBlock = requires(V v, const V c) {
    { V::kSize } -> std::convertible_to<int>;
    { v.Data() };
    { c.Data() };
};

template <ElementBlock V>
bool operator==(const V& a, const V& b) {
    for (int i = 0; i < V::kSize; ++i) {
        if (!(a.Data()[i] == b.Data()[i])) return false;  // NaN never equal
    }
    return true;
}
template <ElementBlock V>
bool operator!=(const V& a, const V& b) {
    return !(a == b);
}

// Inclusive; the difference of two equal infinities is NaN, so they are not nearly equal.
template <ElementBlock V, class T>
bool NearlyEqual(const V& a, const V& b, T tolerance) {
    for (int i = 0; i < V::kSize; ++i) {
        if (!(std::fabs(a.Data()[i] - b.Data()[i]) <= tolerance)) return false;
    }
    return true;
}

// h = 2h XOR each byte of the value in memory order, the byte sign-extended.
template <ElementBlock V>
uint32_t Hash(const V& v) {
    unsigned char bytes[sizeof(V)];
    std::memcpy(bytes, static_cast<const void*>(&v), sizeof(V));
    uint32_t h = 0;
    for (unsigned char b : bytes) h = (h << 1) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b)));
    return h;
}

template <ElementBlock V>
V operator+(V a, const V& b) {
    for (int i = 0; i < V::kSize; ++i) a.Data()[i] += b.Data()[i];
    return a;
}
template <ElementBlock V>
V operator-(V a, const V& b) {
    for (int i = 0; i < V::kSize; ++i) a.Data()[i] -= b.Data()[i];
    return a;
}
template <ElementBlock V>
V operator-(V a) {
    for (int i = 0; i < V::kSize; ++i) a.Data()[i] = -a.Data()[i];
    return a;
}
template <ElementBlock V, class T>
    requires std::is_arithmetic_v<T>
V operator*(V a, T s) {
    for (int i = 0; i < V::kSize; ++i) a.Data()[i] *= s;
    return a;
}
template <ElementBlock V>
V& operator+=(V& a, const V& b) {
    return a = a + b;
}
template <ElementBlock V>
V& operator-=(V& a, const V& b) {
    return a = a - b;
}
template <ElementBlock V, class T>
    requires std::is_arithmetic_v<T>
V& operator*=(V& a, T s) {
    return a = a * s;
}
// a * s + b.
template <ElementBlock V, class T>
V MulAdd(const V& a, T s, const V& b) {
    return a * s + b;
}

// The vector-only families.
template <class V>
concept Vector = std::same_as<V, Vec2T<float>> || std::same_as<V, Vec3T<float>> || std::same_as<V, Vec4T<float>> ||
                 std::same_as<V, Vec2T<double>> || std::same_as<V, Vec3T<double>> || std::same_as<V, Vec4T<double>>;

template <Vector V>
V Abs(V a) {
    for (int i = 0; i < V::kSize; ++i) a.Data()[i] = std::fabs(a.Data()[i]);
    return a;
}
// Every component below s becomes s.
template <Vector V, class T>
V RaiseTo(V a, T s) {
    for (int i = 0; i < V::kSize; ++i) {
        if (s > a.Data()[i]) a.Data()[i] = s;
    }
    return a;
}
// Every component above s becomes s.
template <Vector V, class T>
V LowerTo(V a, T s) {
    for (int i = 0; i < V::kSize; ++i) {
        if (a.Data()[i] > s) a.Data()[i] = s;
    }
    return a;
}
// Lowers to `first`, then raises to `second`: with first < second everything ends at second.
template <Vector V, class T>
V Clamp(const V& a, T first, T second) {
    return RaiseTo(LowerTo(a, first), second);
}
template <Vector V, class T>
V Lerp(const V& a, const V& b, T t) {
    return a * (T(1) - t) + b * t;
}

template <Vector V>
auto Dot(const V& a, const V& b) {
    auto sum = a.Data()[0] * b.Data()[0];
    for (int i = 1; i < V::kSize; ++i) sum += a.Data()[i] * b.Data()[i];
    return sum;
}
template <Vector V>
auto LengthSquared(const V& a) {
    return Dot(a, a);
}
template <Vector V>
auto Length(const V& a) {
    using T = std::remove_cvref_t<decltype(a.x)>;
    return static_cast<T>(std::sqrt(static_cast<double>(LengthSquared(a))));
}
template <Vector V>
auto DistanceSquared(const V& a, const V& b) {
    return LengthSquared(a - b);
}
template <Vector V>
auto Distance(const V& a, const V& b) {
    return Length(a - b);
}
// Sum of the absolute differences.
template <Vector V>
auto DistanceSum(const V& a, const V& b) {
    const V d = Abs(a - b);
    auto sum = d.Data()[0];
    for (int i = 1; i < V::kSize; ++i) sum += d.Data()[i];
    return sum;
}
// Largest absolute difference.
template <Vector V>
auto DistanceMax(const V& a, const V& b) {
    const V d = Abs(a - b);
    auto best = d.Data()[0];
    for (int i = 1; i < V::kSize; ++i) {
        if (d.Data()[i] > best) best = d.Data()[i];
    }
    return best;
}
// A zero-length vector stays as it is.
template <Vector V>
V Normalize(const V& a) {
    const auto length = Length(a);
    if (length == 0) return a;
    return a * (1 / length);
}

template <class T>
Vec3T<T> Cross(const Vec3T<T>& a, const Vec3T<T>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// v minus its part along the unit direction n.
template <class T>
Vec3T<T> RemoveAlong(const Vec3T<T>& v, const Vec3T<T>& n) {
    return v - n * Dot(v, n);
}
// Zero when n is too short to give a direction (|n|^2 < 1e-6).
template <class T>
Vec3T<T> Project(const Vec3T<T>& v, const Vec3T<T>& n) {
    const T lengthSquared = LengthSquared(n);
    if (lengthSquared < T(1e-6)) return {};
    return n * (Dot(v, n) / lengthSquared);
}

template <class T>
T Angle(const Vec2T<T>& a, const Vec2T<T>& b) {
    return static_cast<T>(std::fabs(std::atan2(static_cast<double>(a.x * b.y - b.x * a.y), static_cast<double>(Dot(a, b)))));
}
template <class T>
T Angle(const Vec3T<T>& a, const Vec3T<T>& b) {
    return static_cast<T>(
        std::fabs(std::atan2(static_cast<double>(Length(Cross(a, b))), static_cast<double>(Dot(a, b)))));
}
template <class T>
T Angle(const Vec4T<T>& a, const Vec4T<T>& b) {
    return static_cast<T>(std::acos(static_cast<double>(Dot(a, b) / (Length(a) * Length(b)))));
}

// (x, y, z) / w.
template <class T>
Vec3T<T> HomogeneousDivide(const Vec4T<T>& v) {
    return {v.x / v.w, v.y / v.w, v.z / v.w};
}
template <class T>
Vec4T<T> HomogeneousDivide4(const Vec4T<T>& v) {
    return {v.x / v.w, v.y / v.w, v.z / v.w, T(1)};
}

using Vec2 = Vec2T<float>;
using Vec3 = Vec3T<float>;
using Vec4 = Vec4T<float>;

struct Color4 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color4&, const Color4&) = default;
};

}  // namespace ui2d
