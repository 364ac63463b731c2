// The effect runtime's own vector and matrix records and the few vector helpers its numeric code
// shares. Matrices use row vectors multiplied on the left (p' = p x M), translation in row 3.
#pragma once

#include <cmath>

struct QmxVector {
    float x, y, z, w;
};
static_assert(sizeof(QmxVector) == 16);

struct QmxMatrix {
    float m[4][4];
};
static_assert(sizeof(QmxMatrix) == 64);

namespace qmx {

inline QmxVector Sub(const QmxVector& a, const QmxVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
inline QmxVector Add(const QmxVector& a, const QmxVector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f};
}
inline QmxVector Scale(const QmxVector& v, float s) {
    return {v.x * s, v.y * s, v.z * s, 0.0f};
}
// a + s * v, the usual point-on-a-line form.
inline QmxVector AddScaled(const QmxVector& a, const QmxVector& v, float s) {
    return {a.x + s * v.x, a.y + s * v.y, a.z + s * v.z, 0.0f};
}
inline float Dot(const QmxVector& a, const QmxVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float LengthSq(const QmxVector& v) {
    return Dot(v, v);
}
inline QmxVector Cross(const QmxVector& a, const QmxVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// Divides x, y and z by the length, except at squared length exactly 0 (nothing to divide) or
// exactly 1 (already unit): the runtime's normalisations skip both, and results depend on it.
inline QmxVector NormalizedUnlessZeroOrUnit(const QmxVector& v) {
    float lengthSq = LengthSq(v);
    if (lengthSq == 0.0f || lengthSq == 1.0f) return v;
    float length = std::sqrt(lengthSq);
    return {v.x / length, v.y / length, v.z / length, v.w};
}
// Writes x, y and z only (w of the destination stays).
inline void StoreXyz(QmxVector* out, const QmxVector& v) {
    out->x = v.x;
    out->y = v.y;
    out->z = v.z;
}

}  // namespace qmx
