// Key-frame controller: evaluates one float channel from keys that its owner binds as four
// strided streams (times, values, incoming and outgoing tangents), with step, linear, smooth or
// weighted tangent-curve interpolation and clamp, repeat or ping-pong looping.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

inline constexpr int32_t QMX_STREAM_TIME = 0;
inline constexpr int32_t QMX_STREAM_VALUE = 1;
inline constexpr int32_t QMX_STREAM_IN_TANGENT = 2;
inline constexpr int32_t QMX_STREAM_OUT_TANGENT = 3;

inline constexpr uint8_t QMX_INTERPOLATE_STEP = 0;
inline constexpr uint8_t QMX_INTERPOLATE_LINEAR = 1;
inline constexpr uint8_t QMX_INTERPOLATE_SMOOTH = 2;
inline constexpr uint8_t QMX_INTERPOLATE_TANGENT = 3;

inline constexpr uint8_t QMX_LOOP_CLAMP = 0;
inline constexpr uint8_t QMX_LOOP_REPEAT = 1;
inline constexpr uint8_t QMX_LOOP_PING_PONG = 2;

// cachedKey while searches bisect the key list.
inline constexpr int32_t QMX_NO_CACHED_KEY = -10;

// Slope (value per time unit) and weight (the tangent's length relative to the segment's duration).
struct QmxTangent {
    float slope;
    float weight;
};

struct QmxKeyStream {
    uint8_t* data;       // key 0's element; null = unbound
    int32_t components;  // floats per key
    int32_t stride;      // bytes from one key's element to the next
};

class QmxController : public QmxBase {
public:
    QmxController();
    ~QmxController() override = default;

    int32_t SetKeyCount(int32_t n);
    int32_t BindStream(int32_t index, void* data, int32_t components, int32_t stride);
    void CheckStreams();
    int32_t IsComplete() const { return m_Complete; }

    void SetInterpolation(uint8_t mode);
    uint8_t GetInterpolation() const { return m_Interpolation; }
    void SetLoopMode(uint8_t mode);
    uint8_t GetLoopMode() const { return m_LoopMode; }

    int32_t GetKeyCount() const { return m_KeyCount; }
    int32_t IsValidKey(int32_t key) const { return key >= 0 && key < m_KeyCount ? 1 : 0; }
    int32_t HasStream(int32_t index) const;
    int32_t GetStreamComponents(int32_t index) const;

    int32_t GetKeyTime(int32_t key, float* out) const;
    float* GetValuePtr(int32_t key) const;
    float* GetInTangentPtr(int32_t key) const;
    float* GetOutTangentPtr(int32_t key) const;
    // Without range or binding checks.
    float* GetValuePtrUnchecked(int32_t key) const { return Element(QMX_STREAM_VALUE, key); }
    float* GetInTangentPtrUnchecked(int32_t key) const { return Element(QMX_STREAM_IN_TANGENT, key); }
    float* GetOutTangentPtrUnchecked(int32_t key) const { return Element(QMX_STREAM_OUT_TANGENT, key); }

    // Each copies the stream's component count of floats from source into the key's element.
    int32_t SetValue(int32_t key, const float* source);
    int32_t SetInTangent(int32_t key, const float* source);
    int32_t SetOutTangent(int32_t key, const float* source);
    // Without force, refused when the time would break the keys' order.
    int32_t SetKeyTime(int32_t key, float time, int32_t force);

    int32_t ShiftTimesFrom(int32_t key, float delta, float tolerance);
    int32_t ShiftTimesUpTo(int32_t key, float delta, float tolerance);
    int32_t ScaleTimes(float factor, float tolerance);
    // Subtracts *offset from every key's value.
    void OffsetValues(const float* offset);
    // *out = *a - *b; 0 when a pointer is null.
    static int32_t SubtractValue(float* out, const float* a, const float* b);

    int32_t FindNearestKey(float time, float tolerance) const;
    int32_t HasKeyNear(float time, float tolerance) const {
        return FindNearestKey(time, tolerance) != -1 ? 1 : 0;
    }
    int32_t FindKeyAfter(float time) const;

    // Back to bisection searches.
    void ClearCache() { m_CachedKey = QMX_NO_CACHED_KEY; }
    // Searches start from the key after time from now on, for playback that moves forward.
    void ResetCache(float time);
    int32_t GetCachedKey() const { return m_CachedKey; }

    float WrapTime(float time) const;
    int32_t SearchBisect(float time, int32_t* lo, int32_t* hi) const;
    int32_t SearchCached(float time, int32_t* lo, int32_t* hi);
    void Locate(float time, int32_t* lo, int32_t* hi, float* u);
    // 1 when a value was written (0 without keys).
    int32_t Evaluate(float time, float* out, float ignored = 0.0f);

    // Writes {slope, weight} to each output given; nothing when the key's time cannot be read.
    // Kinds: 0 standard (weight 1), 1 half (0.5), 2 double (2), 3 flat (slope 0, weight 0).
    void ComputeAutoTangent(int32_t key, int32_t kind, QmxTangent* outA, QmxTangent* outB) const;

private:
    float* Element(int32_t stream, int32_t key) const;
    float Time(int32_t key) const { return *Element(QMX_STREAM_TIME, key); }
    float Value(int32_t key) const { return *Element(QMX_STREAM_VALUE, key); }
    int32_t SetElement(int32_t stream, int32_t key, const float* source);
    QmxTangent ReadTangent(int32_t stream, int32_t key) const;
    float EvaluateTangentCurve(int32_t lo, int32_t hi, float time) const;

    QmxKeyStream m_Streams[4];
    int32_t m_KeyCount = 0;
    int32_t m_CachedKey = QMX_NO_CACHED_KEY;
    float m_FirstTime = 0.0f;
    float m_LastTime = 0.0f;
    uint8_t m_Interpolation = QMX_INTERPOLATE_TANGENT;
    uint8_t m_LoopMode = QMX_LOOP_CLAMP;
    uint8_t m_Complete = 0;
};

// *dst = *src * factor; 0 when a pointer is null.
int32_t QmxScaleFloat(float* dst, const float* src, float factor);
