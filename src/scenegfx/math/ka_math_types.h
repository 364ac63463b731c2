// The scene graphics layer's math records. Matrices are sixteen floats read with row vectors
// (x' = x m0 + y m4 + z m8 + m12): in A x B, A applies first. Same memory as the graphics
// library's matrices. Angles are int32 units, 65536 per turn.
#pragma once

#include <cstdint>

struct KaVector;

void KaVecNormalize(KaVector* dst, const KaVector* src);
float KaVecLength(const KaVector* v);
void KaVecLerp(KaVector* dst, const KaVector* a, const KaVector* b, float t);

// Four floats; operations touch x, y and z and keep w unless stated.
struct KaVector {
    float x, y, z, w;

    KaVector Add(const KaVector& v) const { return With(x + v.x, y + v.y, z + v.z); }
    KaVector Sub(const KaVector& v) const { return With(x - v.x, y - v.y, z - v.z); }
    KaVector MulScalar(float s) const { return With(x * s, y * s, z * s); }
    KaVector DivScalar(float s) const { return MulScalar(1.0f / s); }
    KaVector Negated() const { return With(-x, -y, -z); }
    KaVector MulComponents(const KaVector& v) const { return With(x * v.x, y * v.y, z * v.z); }
    KaVector DivComponents(const KaVector& v) const { return With(x / v.x, y / v.y, z / v.z); }

    KaVector& AddAssign(const KaVector& v) { return Set(x + v.x, y + v.y, z + v.z); }
    KaVector& SubAssign(const KaVector& v) { return Set(x - v.x, y - v.y, z - v.z); }
    KaVector& MulAssign(float s) { return Set(x * s, y * s, z * s); }
    KaVector& DivAssign(float s) { return MulAssign(1.0f / s); }
    KaVector& AddXYZ(float fx, float fy, float fz) { return Set(x + fx, y + fy, z + fz); }
    KaVector& SubXYZ(float fx, float fy, float fz) { return Set(x - fx, y - fy, z - fz); }
    KaVector& MulXYZ(float fx, float fy, float fz) { return Set(x * fx, y * fy, z * fz); }
    KaVector& DivXYZ(float fx, float fy, float fz) { return Set(x / fx, y / fy, z / fz); }
    KaVector& MulAssignComponents(const KaVector& v) { return Set(x * v.x, y * v.y, z * v.z); }
    KaVector& DivAssignComponents(const KaVector& v) { return Set(x / v.x, y / v.y, z / v.z); }

    KaVector& Set(float fx, float fy, float fz) {
        x = fx, y = fy, z = fz;
        return *this;
    }
    KaVector& Assign(const KaVector& v) { return Set(v.x, v.y, v.z); }
    KaVector& Zero() { return Set(0.0f, 0.0f, 0.0f); }
    KaVector& Clear() {
        w = 0.0f;
        return Zero();
    }

    float Length() const { return KaVecLength(this); }
    float LengthSq() const { return x * x + y * y + z * z; }
    KaVector& Normalize() {
        KaVecNormalize(this, nullptr);
        return *this;
    }
    KaVector& NormalizeXYZ() {
        KaVector copy = {x, y, z, 1.0f};
        KaVecNormalize(&copy, nullptr);
        return Set(copy.x, copy.y, copy.z);
    }
    KaVector& Lerp(const KaVector& a, const KaVector& b, float t) {
        KaVecLerp(this, &a, &b, t);
        return *this;
    }

private:
    KaVector With(float fx, float fy, float fz) const { return {fx, fy, fz, w}; }
};
static_assert(sizeof(KaVector) == 16);

struct KaVector2 {
    float x, y;
};

// Three angles in units and a fourth word that conversions set to 0. Arithmetic wraps.
struct KaRotation {
    int32_t x, y, z, pad;

    KaRotation& Set(int32_t ax, int32_t ay, int32_t az) {
        x = ax, y = ay, z = az;
        return *this;
    }
    KaRotation Add(const KaRotation& r) const { return {Wrap(x, r.x), Wrap(y, r.y), Wrap(z, r.z), pad}; }
    KaRotation Sub(const KaRotation& r) const { return {Wrap(x, -int64_t{r.x}), Wrap(y, -int64_t{r.y}), Wrap(z, -int64_t{r.z}), pad}; }
    KaRotation Negated() const { return {Wrap(0, -int64_t{x}), Wrap(0, -int64_t{y}), Wrap(0, -int64_t{z}), pad}; }
    KaRotation& AddAssign(const KaRotation& r) { return *this = Add(r); }
    KaRotation& SubAssign(const KaRotation& r) { return *this = Sub(r); }

private:
    static int32_t Wrap(int32_t a, int64_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    }
};
static_assert(sizeof(KaRotation) == 16);

// w is the scalar part.
struct KaQuaternion {
    float x, y, z, w;
};
static_assert(sizeof(KaQuaternion) == 16);

struct KaMatrix {
    float m[16];
};
static_assert(sizeof(KaMatrix) == 64);
