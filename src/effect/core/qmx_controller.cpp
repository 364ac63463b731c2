#include "effect/core/qmx_controller.h"

#include <cmath>

#include "effect/core/qmx_math.h"

namespace {

constexpr int32_t kStreamCount = 4;

}  // namespace

QmxController::QmxController() {
    for (QmxKeyStream& stream : m_Streams) stream = {nullptr, 1, 1};
}

float* QmxController::Element(int32_t stream, int32_t key) const {
    const QmxKeyStream& s = m_Streams[stream];
    return reinterpret_cast<float*>(s.data + static_cast<intptr_t>(key) * s.stride);
}

int32_t QmxController::SetKeyCount(int32_t n) {
    if (n < 0 || n == m_KeyCount) return 0;
    for (QmxKeyStream& stream : m_Streams) stream = {nullptr, 1, 1};
    m_KeyCount = n;
    return 1;
}

int32_t QmxController::BindStream(int32_t index, void* data, int32_t components, int32_t stride) {
    if (index < 0 || index >= kStreamCount) return 0;
    m_Streams[index] = {static_cast<uint8_t*>(data), components, stride};
    return 1;
}

void QmxController::CheckStreams() {
    bool bound = m_KeyCount > 0;
    for (const QmxKeyStream& stream : m_Streams) bound = bound && stream.data != nullptr;
    m_Complete = bound ? 1 : 0;
}

void QmxController::SetInterpolation(uint8_t mode) {
    m_Interpolation = mode < 4 ? mode : QMX_INTERPOLATE_LINEAR;
}

void QmxController::SetLoopMode(uint8_t mode) {
    m_LoopMode = mode < 3 ? mode : QMX_LOOP_CLAMP;
}

int32_t QmxController::HasStream(int32_t index) const {
    return index >= 0 && index < kStreamCount && m_Streams[index].data != nullptr ? 1 : 0;
}

int32_t QmxController::GetStreamComponents(int32_t index) const {
    return HasStream(index) != 0 ? m_Streams[index].components : 0;
}

int32_t QmxController::GetKeyTime(int32_t key, float* out) const {
    if (IsValidKey(key) == 0 || HasStream(QMX_STREAM_TIME) == 0) return 0;
    if (out != nullptr) *out = Time(key);
    return 1;
}

float* QmxController::GetValuePtr(int32_t key) const {
    if (IsValidKey(key) == 0 || HasStream(QMX_STREAM_VALUE) == 0) return nullptr;
    return Element(QMX_STREAM_VALUE, key);
}

float* QmxController::GetInTangentPtr(int32_t key) const {
    // The first key has no incoming tangent.
    if (key <= 0 || key >= m_KeyCount || HasStream(QMX_STREAM_IN_TANGENT) == 0) return nullptr;
    return Element(QMX_STREAM_IN_TANGENT, key);
}

float* QmxController::GetOutTangentPtr(int32_t key) const {
    // The last key has no outgoing tangent.
    if (key < 0 || key >= m_KeyCount - 1 || HasStream(QMX_STREAM_OUT_TANGENT) == 0) return nullptr;
    return Element(QMX_STREAM_OUT_TANGENT, key);
}

int32_t QmxController::SetElement(int32_t stream, int32_t key, const float* source) {
    if (source == nullptr || IsValidKey(key) == 0 || HasStream(stream) == 0) return 0;
    float* element = Element(stream, key);
    for (int32_t i = 0; i < m_Streams[stream].components; ++i) element[i] = source[i];
    return 1;
}

int32_t QmxController::SetValue(int32_t key, const float* source) {
    return SetElement(QMX_STREAM_VALUE, key, source);
}

int32_t QmxController::SetInTangent(int32_t key, const float* source) {
    return SetElement(QMX_STREAM_IN_TANGENT, key, source);
}

int32_t QmxController::SetOutTangent(int32_t key, const float* source) {
    return SetElement(QMX_STREAM_OUT_TANGENT, key, source);
}

int32_t QmxController::SetKeyTime(int32_t key, float time, int32_t force) {
    if (IsValidKey(key) == 0 || HasStream(QMX_STREAM_TIME) == 0) return 0;
    if (force == 0) {
        if (key > 0 && Time(key - 1) > time) return 0;
        if (key + 1 < m_KeyCount && Time(key + 1) < time) return 0;
    }
    *Element(QMX_STREAM_TIME, key) = time;
    return 1;
}

int32_t QmxController::ShiftTimesFrom(int32_t key, float delta, float tolerance) {
    if (IsValidKey(key) == 0 || HasStream(QMX_STREAM_TIME) == 0) return 0;
    if (delta < 0.0f && key > 0 && std::fabs(Time(key) + delta - Time(key - 1)) < tolerance) return 0;
    for (int32_t i = key; i < m_KeyCount; ++i) *Element(QMX_STREAM_TIME, i) += delta;
    return 1;
}

int32_t QmxController::ShiftTimesUpTo(int32_t key, float delta, float tolerance) {
    if (IsValidKey(key) == 0 || HasStream(QMX_STREAM_TIME) == 0) return 0;
    if (delta > 0.0f && key + 1 < m_KeyCount && std::fabs(Time(key) + delta - Time(key + 1)) < tolerance)
        return 0;
    for (int32_t i = 0; i <= key; ++i) *Element(QMX_STREAM_TIME, i) += delta;
    return 1;
}

int32_t QmxController::ScaleTimes(float factor, float tolerance) {
    if (m_KeyCount <= 0 || HasStream(QMX_STREAM_TIME) == 0) return 0;
    for (int32_t i = 0; i + 1 < m_KeyCount; ++i)
        if (std::fabs(Time(i + 1) * factor - Time(i) * factor) < tolerance) return 0;
    for (int32_t i = 0; i < m_KeyCount; ++i) *Element(QMX_STREAM_TIME, i) *= factor;
    return 1;
}

int32_t QmxController::SubtractValue(float* out, const float* a, const float* b) {
    if (out == nullptr || a == nullptr || b == nullptr) return 0;
    *out = *a - *b;
    return 1;
}

void QmxController::OffsetValues(const float* offset) {
    if (offset == nullptr || HasStream(QMX_STREAM_VALUE) == 0) return;
    // Read once, so that an offset taken from one of the keys applies to all of them.
    const float amount = *offset;
    for (int32_t i = 0; i < m_KeyCount; ++i) {
        float* value = Element(QMX_STREAM_VALUE, i);
        SubtractValue(value, value, &amount);
    }
}

int32_t QmxController::FindNearestKey(float time, float tolerance) const {
    if (HasStream(QMX_STREAM_TIME) == 0) return -1;
    int32_t nearest = -1;
    float best = 0.0f;
    for (int32_t i = 0; i < m_KeyCount; ++i) {
        float keyTime = Time(i);
        float distance = std::fabs(time - keyTime);
        if (distance < tolerance && (nearest == -1 || distance < best)) {
            nearest = i;
            best = distance;
        }
        if (keyTime > time) break;
    }
    return nearest;
}

int32_t QmxController::FindKeyAfter(float time) const {
    if (m_KeyCount <= 0 || HasStream(QMX_STREAM_TIME) == 0) return -1;
    for (int32_t i = 0; i < m_KeyCount; ++i)
        if (Time(i) > time) return i;
    return m_KeyCount;
}

void QmxController::ResetCache(float time) {
    if (m_KeyCount <= 0 || HasStream(QMX_STREAM_TIME) == 0) {
        m_CachedKey = -1;
        return;
    }
    m_CachedKey = FindKeyAfter(WrapTime(time));
    m_FirstTime = Time(0);
    m_LastTime = Time(m_KeyCount - 1);
}

float QmxController::WrapTime(float time) const {
    if (m_LoopMode == QMX_LOOP_CLAMP || m_KeyCount <= 0 || HasStream(QMX_STREAM_TIME) == 0) return time;
    float t0 = Time(0);
    float tN = Time(m_KeyCount - 1);
    if (!(time < t0 || time > tN)) return time;
    bool before = time < t0;
    float r = before ? t0 - time : time - tN;
    float span = tN - t0;
    // All keys at one time: every wrapped time is that time.
    if (span == 0.0f) return t0;
    int32_t n = qmx::TruncateToInt32(static_cast<float>(std::floor(static_cast<double>(r) / span)));
    r = r - static_cast<float>(n) * span;
    bool runsBack = m_LoopMode == QMX_LOOP_PING_PONG && n % 2 == 0;
    if (before) return runsBack ? t0 + r : tN - r;
    return runsBack ? tN - r : t0 + r;
}

int32_t QmxScaleFloat(float* dst, const float* src, float factor) {
    if (dst == nullptr || src == nullptr) return 0;
    *dst = *src * factor;
    return 1;
}
