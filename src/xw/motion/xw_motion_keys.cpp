#include "xw/motion/xw_motion_keys.h"

#include <cstring>
#include <type_traits>

#include "xw/math/xw_quat.h"

namespace {

float g_eventWindow = 1.0f;

template <class K>
uint32_t Find(const K* keys, uint32_t count, float frame) {
    return xwFindKey(keys, sizeof(K), count, frame);
}
template <class K>
uint32_t Find16(const K* keys, uint32_t count, float frame) {
    return xwFindKey16(keys, sizeof(K), count, frame);
}

// The stored value of one key, as its evaluator writes it.
void StoreValue(const XwKeyFloat& k, float* out) {
    *out = k.value;
}
void StoreValue(const XwKeyFloatBezier& k, float* out) {
    *out = k.value;
}
void StoreValue(const XwKeyFloatHermite& k, float* out) {
    *out = k.value;
}
void StoreValue(const XwKeyAngle& k, int32_t* out) {
    *out = k.angle;
}
void StoreValue(const XwKeyAngleBezier& k, int32_t* out) {
    *out = k.angle;
}
void StoreValue(const XwKeyAngleHermite& k, int32_t* out) {
    *out = k.angle;
}
void StoreValue(const XwKeyAngle16& k, int16_t* out) {
    *out = k.angle;
}
void StoreValue(const XwKeyAngle16Hermite& k, int16_t* out) {
    *out = k.angle;
}
void StoreValue(const XwKeyAngles16& k, int32_t* out) {
    out[0] = k.x, out[1] = k.y, out[2] = k.z;
}
void StoreValue(const XwKeyAngles32& k, int32_t* out) {
    out[0] = k.x, out[1] = k.y, out[2] = k.z;
}
void StoreValue(const XwKeyVector& k, XwVector3* out) {
    *out = {k.x, k.y, k.z};
}
void StoreValue(const XwKeyVisibility& k, int32_t* out) {
    *out = k.value;
}
void StoreValue(const XwKeyUInt& k, uint32_t* out) {
    *out = k.value;
}
void StoreValue(const XwKeyInt& k, int32_t* out) {
    *out = k.value;
}
void StoreValue(const XwKeyTwoFloats& k, float* out) {
    out[0] = k.a, out[1] = k.b;
}
void StoreValue(const XwKeyTwoWords& k, uint32_t* out) {
    out[0] = k.a, out[1] = k.b;
}

template <class K>
constexpr bool kFrame16 = std::is_same_v<decltype(K::frame), int16_t>;

template <class K>
uint32_t FindAny(const K* keys, uint32_t count, float frame) {
    return kFrame16<K> ? Find16(keys, count, frame) : Find(keys, count, frame);
}

// The key at or before the frame.
template <class K, class T>
int32_t Step(const K* keys, uint32_t count, float frame, T* out) {
    if (count == 0) return 0;
    StoreValue(keys[FindAny(keys, count, frame)], out);
    return 1;
}

// The last key's value at or past it, else blend(k0, k1, frame) on the segment that holds the
// frame (the first one before the first key).
template <class K, class T, class Blend>
int32_t Segmented(const K* keys, uint32_t count, float frame, T* out, Blend blend) {
    if (count == 0) return 0;
    const uint32_t lo = FindAny(keys, count, frame);
    if (lo >= count - 1) {
        StoreValue(keys[count - 1], out);
    } else {
        *out = blend(keys[lo], keys[lo + 1], frame);
    }
    return 1;
}

// The same for values of several components, which blend writes itself.
template <class K, class T, class Blend>
int32_t SegmentedArray(const K* keys, uint32_t count, float frame, T* out, Blend blend) {
    if (count == 0) return 0;
    const uint32_t lo = FindAny(keys, count, frame);
    if (lo >= count - 1) {
        StoreValue(keys[count - 1], out);
    } else {
        blend(keys[lo], keys[lo + 1], frame);
    }
    return 1;
}

// Linear weight of the left key: (frame - f1) / (f0 - f1).
float LeftWeight(float frame, float f0, float f1) {
    return (frame - f1) / (f0 - f1);
}

float LerpLeft(float w, float v0, float v1) {
    return (1.0f - w) * v1 + w * v0;
}

// 16.16 fixed-point left weight of the 16-bit angle layouts.
int64_t FixedLeftWeight(float frame, float f0, float f1) {
    return xwmath::TruncToInt32((frame - f1) * 65536.0f / (f0 - f1));
}

int16_t LerpAngle16(int64_t w, int16_t v0, int16_t v1) {
    const auto d = static_cast<int16_t>(v0 - v1);
    return static_cast<int16_t>(v1 + ((w * d) >> 16));
}

float Hermite(float v0, float delta, float m0, float m1, float u) {
    return v0 + m0 * u + (3.0f * delta - 2.0f * m0 - m1) * u * u + (m0 + m1 - 2.0f * delta) * u * u * u;
}

template <class K>
float BezierValue(const K& k0, const K& k1, float v0, float v1, float frame) {
    const float u = xwSolveBezierTime(k0.frame, k0.outFrame, k1.frame, k1.inFrame, frame);
    const float c = k0.outValue;
    const float d = k1.inValue;
    return v0 + 3.0f * c * u + 3.0f * (v1 - v0 + d - 2.0f * c) * u * u +
           (2.0f * (v0 - v1) + 3.0f * c - 3.0f * d) * u * u * u;
}

// Frame curve X(u) - frame and its derivative.
struct FrameCurve {
    float k3, k2, k1, k0;
    float At(float u) const { return ((k3 * u + k2) * u + k1) * u + k0; }
    float Slope(float u) const { return (3.0f * k3 * u + 2.0f * k2) * u + k1; }
};

XwQuaternion AnglesToQuat(int32_t x, int32_t y, int32_t z, uint32_t order) {
    XwQuaternion q;
    if (order == 0x100) {
        xwQuatFromEulerYZX(&q, x, y, z);
    } else if (order == 0x400) {
        xwQuatFromEulerYXZ(&q, x, y, z);
    } else {
        xwQuatFromEuler(&q, x, y, z);
    }
    return q;
}

XwQuaternion KeyQuat(const XwKeyAngles16& k, uint32_t order) {
    return AnglesToQuat(k.x, k.y, k.z, order);
}
XwQuaternion KeyQuat(const XwKeyAngles32& k, uint32_t order) {
    return AnglesToQuat(k.x, k.y, k.z, order);
}
XwQuaternion KeyQuat(const XwKeyQuat& k, uint32_t) {
    return {k.x, k.y, k.z, k.w};
}

template <class K>
float KeyFrame(const K& k) {
    return k.frame;
}

enum class QuatBlend { Linear, Slerp, Spline };

template <class K>
int32_t EvalQuat(const K* keys, uint32_t count, uint32_t lo, float frame, XwQuaternion* out, uint32_t order,
                 QuatBlend blend) {
    if (lo >= count - 1) {
        *out = KeyQuat(keys[count - 1], order);
        return 1;
    }
    const float f0 = KeyFrame(keys[lo]);
    const float u = (frame - f0) / (KeyFrame(keys[lo + 1]) - f0);
    const XwQuaternion q0 = KeyQuat(keys[lo], order);
    const XwQuaternion q1 = KeyQuat(keys[lo + 1], order);
    switch (blend) {
        case QuatBlend::Linear:
            xwQuatNlerp(out, &q0, &q1, u);
            break;
        case QuatBlend::Slerp:
            xwQuatSlerp(out, &q0, &q1, u);
            break;
        case QuatBlend::Spline:
            if (lo >= 1 && lo + 2 <= count - 1) {
                const XwQuaternion prev = KeyQuat(keys[lo - 1], order);
                const XwQuaternion next = KeyQuat(keys[lo + 2], order);
                XwQuaternion a, b;
                xwQuatSquadControl(&a, &prev, &q0, &q1);
                xwQuatSquadControl(&b, &q0, &q1, &next);
                xwQuatSquad(out, &q0, &a, &b, &q1, u);
            } else {
                xwQuatSlerp(out, &q0, &q1, u);
            }
            break;
    }
    return 1;
}

template <class K>
int32_t EvalAnglesQuat(const K* keys, uint32_t count, float frame, XwQuaternion* out, uint32_t order,
                       QuatBlend blend) {
    if (count == 0) return 0;
    const uint32_t lo = FindAny(keys, count, frame);
    return EvalQuat(keys, count, lo, frame, out, order, blend);
}

}  // namespace

uint32_t xwFindKey(const void* keys, uint32_t stride, uint32_t count, float frame) {
    const auto* bytes = static_cast<const uint8_t*>(keys);
    uint32_t lo = 0, hi = count;
    while (hi != lo && hi - lo != 1) {
        const uint32_t mid = (lo + hi) / 2;
        float f;
        std::memcpy(&f, bytes + static_cast<size_t>(mid) * stride, sizeof f);
        if (frame >= f) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

uint32_t xwFindKey16(const void* keys, uint32_t stride, uint32_t count, float frame) {
    const auto* bytes = static_cast<const uint8_t*>(keys);
    const auto f16 = static_cast<int16_t>(xwmath::TruncToInt32(frame));
    uint32_t lo = 0, hi = count;
    while (hi != lo && hi - lo != 1) {
        const uint32_t mid = (lo + hi) / 2;
        int16_t f;
        std::memcpy(&f, bytes + static_cast<size_t>(mid) * stride, sizeof f);
        if (f16 >= f) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

float xwSolveBezierTime(float f0, float b, float f1, float d, float frame) {
    const float len = f1 - f0;
    const FrameCurve x{-2.0f * len - 3.0f * d + 3.0f * b, 3.0f * (len + d - 2.0f * b), 3.0f * b, f0 - frame};
    const float tol = len * (1.0f / 65536.0f);
    const float tiny = 1.0f / 4294967296.0f;
    float u = (frame - f0) / len;
    const float g = x.At(u);
    if (tol * tol > g * g) return u;
    float h = x.Slope(u);
    if (h < tol) {
        u = g < 0.0f ? 1.0f : 0.0f;
    } else {
        const float s = g / h;
        if (s * s < tiny) return u;
        u -= s;
        if (u < 0.0f) u = 0.0f;
        if (u > 1.0f) u = 1.0f;
    }
    for (int step = 0; step < 7; ++step) {
        h = x.Slope(u);
        if (h < tol) break;
        const float s = x.At(u) / h;
        if (s * s < tiny) return u;
        u -= s;
    }
    float lo = 0.0f, half = 0.5f, candidate = 0.5f;
    for (int step = 0; step < 16; ++step) {
        if (x.At(candidate) < 0.0f) lo = candidate;
        half *= 0.5f;
        candidate = lo + half;
    }
    return candidate;
}

// ---- floats

int32_t xwEvalFloatLinear(const XwKeyFloat* keys, uint32_t count, float frame, float* out) {
    return Segmented(keys, count, frame, out, [](const XwKeyFloat& k0, const XwKeyFloat& k1, float f) {
        return LerpLeft(LeftWeight(f, k0.frame, k1.frame), k0.value, k1.value);
    });
}

int32_t xwEvalFloatConstant(const XwKeyFloat* keys, uint32_t count, float frame, float* out) {
    return Step(keys, count, frame, out);
}

int32_t xwEvalFloatBezier(const XwKeyFloatBezier* keys, uint32_t count, float frame, float* out) {
    return Segmented(keys, count, frame, out,
                     [](const XwKeyFloatBezier& k0, const XwKeyFloatBezier& k1, float f) {
                         return BezierValue(k0, k1, k0.value, k1.value, f);
                     });
}

int32_t xwEvalFloatHermite(const XwKeyFloatHermite* keys, uint32_t count, float frame, float* out) {
    return Segmented(keys, count, frame, out,
                     [](const XwKeyFloatHermite& k0, const XwKeyFloatHermite& k1, float f) {
                         const float len = k1.frame - k0.frame;
                         return Hermite(k0.value, k1.value - k0.value, k0.outSlope * len, k1.inSlope * len,
                                        (f - k0.frame) / len);
                     });
}

// ---- 32-bit angles

int32_t xwEvalAngleLinear(const XwKeyAngle* keys, uint32_t count, float frame, int32_t* out) {
    return Segmented(keys, count, frame, out, [](const XwKeyAngle& k0, const XwKeyAngle& k1, float f) {
        const float w = LeftWeight(f, k0.frame, k1.frame);
        return xwmath::TruncToInt32(LerpLeft(w, static_cast<float>(k0.angle), static_cast<float>(k1.angle)));
    });
}

int32_t xwEvalAngleConstant(const XwKeyAngle* keys, uint32_t count, float frame, int32_t* out) {
    return Step(keys, count, frame, out);
}

int32_t xwEvalAngleBezier(const XwKeyAngleBezier* keys, uint32_t count, float frame, int32_t* out) {
    return Segmented(
        keys, count, frame, out, [](const XwKeyAngleBezier& k0, const XwKeyAngleBezier& k1, float f) {
            return xwmath::TruncToInt32(
                BezierValue(k0, k1, static_cast<float>(k0.angle), static_cast<float>(k1.angle), f));
        });
}

int32_t xwEvalAngleHermite(const XwKeyAngleHermite* keys, uint32_t count, float frame, int32_t* out) {
    return Segmented(
        keys, count, frame, out, [](const XwKeyAngleHermite& k0, const XwKeyAngleHermite& k1, float f) {
            const float len = k1.frame - k0.frame;
            const auto delta = static_cast<float>(static_cast<int64_t>(k1.angle) - k0.angle);
            return xwmath::TruncToInt32(Hermite(static_cast<float>(k0.angle), delta, k0.outSlope * len,
                                                k1.inSlope * len, (f - k0.frame) / len));
        });
}

// ---- 16-bit angles

int32_t xwEvalAngle16Linear(const XwKeyAngle16* keys, uint32_t count, float frame, int16_t* out) {
    return Segmented(keys, count, frame, out, [](const XwKeyAngle16& k0, const XwKeyAngle16& k1, float f) {
        return LerpAngle16(FixedLeftWeight(f, k0.frame, k1.frame), k0.angle, k1.angle);
    });
}

int32_t xwEvalAngle16Constant(const XwKeyAngle16* keys, uint32_t count, float frame, int16_t* out) {
    return Step(keys, count, frame, out);
}

int32_t xwEvalAngle16Hermite(const XwKeyAngle16Hermite* keys, uint32_t count, float frame, int16_t* out) {
    return Segmented(
        keys, count, frame, out, [](const XwKeyAngle16Hermite& k0, const XwKeyAngle16Hermite& k1, float f) {
            const auto len = static_cast<float>(k1.frame - k0.frame);
            const auto delta = static_cast<float>(static_cast<int16_t>(k1.angle - k0.angle));
            const float v =
                Hermite(k0.angle, delta, k0.outSlope * len, k1.inSlope * len, (f - k0.frame) / len);
            return static_cast<int16_t>(xwmath::TruncToInt32(v));
        });
}

// ---- three angles

int32_t xwEvalAngles16Linear(const XwKeyAngles16* keys, uint32_t count, float frame, int32_t out[3]) {
    return SegmentedArray(keys, count, frame, out,
                          [out](const XwKeyAngles16& k0, const XwKeyAngles16& k1, float f) {
                              const int64_t w = FixedLeftWeight(f, k0.frame, k1.frame);
                              out[0] = LerpAngle16(w, k0.x, k1.x);
                              out[1] = LerpAngle16(w, k0.y, k1.y);
                              out[2] = LerpAngle16(w, k0.z, k1.z);
                          });
}

int32_t xwEvalAngles16Constant(const XwKeyAngles16* keys, uint32_t count, float frame, int32_t out[3]) {
    return Step(keys, count, frame, out);
}

int32_t xwEvalAngles32Linear(const XwKeyAngles32* keys, uint32_t count, float frame, int32_t out[3]) {
    return SegmentedArray(keys, count, frame, out,
                          [out](const XwKeyAngles32& k0, const XwKeyAngles32& k1, float f) {
                              const float w = LeftWeight(f, k0.frame, k1.frame);
                              const int32_t a0[3] = {k0.x, k0.y, k0.z}, a1[3] = {k1.x, k1.y, k1.z};
                              for (int i = 0; i < 3; ++i) {
                                  const auto diff = static_cast<float>(static_cast<int64_t>(a0[i]) - a1[i]);
                                  out[i] = xwmath::TruncToInt32(w * diff + static_cast<float>(a1[i]));
                              }
                          });
}

int32_t xwEvalAngles32Constant(const XwKeyAngles32* keys, uint32_t count, float frame, int32_t out[3]) {
    return Step(keys, count, frame, out);
}

int32_t xwEvalAngles16QuatLinear(const XwKeyAngles16* keys, uint32_t count, float frame, XwQuaternion* out,
                                 uint32_t order) {
    return EvalAnglesQuat(keys, count, frame, out, order, QuatBlend::Linear);
}
int32_t xwEvalAngles16QuatSlerp(const XwKeyAngles16* keys, uint32_t count, float frame, XwQuaternion* out,
                                uint32_t order) {
    return EvalAnglesQuat(keys, count, frame, out, order, QuatBlend::Slerp);
}
int32_t xwEvalAngles16QuatSpline(const XwKeyAngles16* keys, uint32_t count, float frame, XwQuaternion* out,
                                 uint32_t order) {
    return EvalAnglesQuat(keys, count, frame, out, order, QuatBlend::Spline);
}
int32_t xwEvalAngles32QuatLinear(const XwKeyAngles32* keys, uint32_t count, float frame, XwQuaternion* out,
                                 uint32_t order) {
    return EvalAnglesQuat(keys, count, frame, out, order, QuatBlend::Linear);
}
int32_t xwEvalAngles32QuatSlerp(const XwKeyAngles32* keys, uint32_t count, float frame, XwQuaternion* out,
                                uint32_t order) {
    return EvalAnglesQuat(keys, count, frame, out, order, QuatBlend::Slerp);
}
int32_t xwEvalAngles32QuatSpline(const XwKeyAngles32* keys, uint32_t count, float frame, XwQuaternion* out,
                                 uint32_t order) {
    return EvalAnglesQuat(keys, count, frame, out, order, QuatBlend::Spline);
}

// ---- quaternions

int32_t xwEvalQuatConstant(const XwKeyQuat* keys, uint32_t count, float frame, XwQuaternion* out) {
    if (count == 0) return 0;
    *out = KeyQuat(keys[Find(keys, count, frame)], 0);
    return 1;
}
int32_t xwEvalQuatLinear(const XwKeyQuat* keys, uint32_t count, float frame, XwQuaternion* out) {
    return EvalAnglesQuat(keys, count, frame, out, 0, QuatBlend::Linear);
}
int32_t xwEvalQuatSlerp(const XwKeyQuat* keys, uint32_t count, float frame, XwQuaternion* out) {
    return EvalAnglesQuat(keys, count, frame, out, 0, QuatBlend::Slerp);
}
int32_t xwEvalQuatSpline(const XwKeyQuat* keys, uint32_t count, float frame, XwQuaternion* out) {
    return EvalAnglesQuat(keys, count, frame, out, 0, QuatBlend::Spline);
}

// ---- vectors, visibility, integers, pairs

int32_t xwEvalVectorLinear(const XwKeyVector* keys, uint32_t count, float frame, XwVector3* out) {
    return Segmented(keys, count, frame, out, [](const XwKeyVector& k0, const XwKeyVector& k1, float f) {
        const float w = LeftWeight(f, k0.frame, k1.frame);
        return XwVector3{LerpLeft(w, k0.x, k1.x), LerpLeft(w, k0.y, k1.y), LerpLeft(w, k0.z, k1.z)};
    });
}

int32_t xwEvalVectorConstant(const XwKeyVector* keys, uint32_t count, float frame, XwVector3* out) {
    return Step(keys, count, frame, out);
}

int32_t xwEvalVisibilityConstant(const XwKeyVisibility* keys, uint32_t count, float frame, int32_t* out) {
    return Step(keys, count, frame, out);
}

int32_t xwEvalUIntLinear(const XwKeyUInt* keys, uint32_t count, float frame, uint32_t* out) {
    return Segmented(keys, count, frame, out, [](const XwKeyUInt& k0, const XwKeyUInt& k1, float f) {
        const float v = LerpLeft(LeftWeight(f, k0.frame, k1.frame), static_cast<float>(k0.value),
                                 static_cast<float>(k1.value));
        // Out-of-range values give the processor's 64-bit "indefinite" integer.
        const int64_t wide = (v > -9.2233720e18f && v < 9.2233720e18f) ? static_cast<int64_t>(v) : INT64_MIN;
        return static_cast<uint32_t>(wide);
    });
}

int32_t xwEvalIntConstant(const XwKeyInt* keys, uint32_t count, float frame, int32_t* out) {
    return Step(keys, count, frame, out);
}

int32_t xwEvalTwoFloatsLinear(const XwKeyTwoFloats* keys, uint32_t count, float frame, float out[2]) {
    return SegmentedArray(keys, count, frame, out,
                          [out](const XwKeyTwoFloats& k0, const XwKeyTwoFloats& k1, float f) {
                              const float w = LeftWeight(f, k0.frame, k1.frame);
                              out[0] = LerpLeft(w, k0.a, k1.a);
                              out[1] = LerpLeft(w, k0.b, k1.b);
                          });
}

int32_t xwEvalTwoWordsConstant(const XwKeyTwoWords* keys, uint32_t count, float frame, uint32_t out[2]) {
    return Step(keys, count, frame, out);
}

int32_t xwEvalIntConstantWindow(const XwKeyInt* keys, uint32_t count, float frame, int32_t* out) {
    if (count == 0) return 0;
    const XwKeyInt& k = keys[Find(keys, count, frame)];
    if (frame - k.frame > g_eventWindow) {
        *out = 0;
        return 0;
    }
    *out = k.value;
    return 1;
}

void xwSetEventWindow(float width) {
    g_eventWindow = width;
}
float xwGetEventWindow() {
    return g_eventWindow;
}
