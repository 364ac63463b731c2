#include "effect/core/qm_curve.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "effect/core/qmx_heap.h"

namespace {

const char kQmCurveSource[] = "qm_curve.cpp";
constexpr int32_t kKeyStride = static_cast<int32_t>(sizeof(QmCurveKey));
constexpr int64_t kMaxKeys = UINT32_MAX / sizeof(QmCurveKey);

// Two keys at one time (or a time that is not a number) leave no span to divide by: such a
// segment weighs its handles 1 and has no slope.
bool IsUsableSpan(float span) {
    return span > 0.0f && std::isfinite(span);
}

}  // namespace

QmCurve::QmCurve(int32_t n) {
    if (n > 0 && 2 * static_cast<int64_t>(n) <= kMaxKeys) {
        m_Keys = AllocKeys(2 * n);
        if (m_Keys != nullptr) {
            std::memset(m_Keys, 0, 2 * static_cast<size_t>(n) * sizeof(QmCurveKey));
            m_KeyCount = n;
            m_Capacity = 2 * n;
        }
    }
    BindController();
}

QmCurve::~QmCurve() {
    if (m_Keys != nullptr) QmxWorkFree(m_Keys, kQmCurveSource, __LINE__);
}

QmCurveKey* QmCurve::AllocKeys(int32_t count) {
    return static_cast<QmCurveKey*>(
        QmxWorkAlloc(static_cast<uint32_t>(count) * sizeof(QmCurveKey), 0, kQmCurveSource, __LINE__));
}

void QmCurve::BindController() {
    m_Controller.SetKeyCount(m_KeyCount);
    if (m_KeyCount > 0 && m_Keys != nullptr) {
        m_Controller.BindStream(QMX_STREAM_TIME, &m_Keys->time, 1, kKeyStride);
        m_Controller.BindStream(QMX_STREAM_VALUE, &m_Keys->value, 1, kKeyStride);
        m_Controller.BindStream(QMX_STREAM_IN_TANGENT, &m_Keys->inSlope, 2, kKeyStride);
        m_Controller.BindStream(QMX_STREAM_OUT_TANGENT, &m_Keys->outSlope, 2, kKeyStride);
    } else {
        for (int32_t i = 0; i < 4; ++i) m_Controller.BindStream(i, nullptr, 0, 0);
    }
    m_Controller.CheckStreams();
}

int32_t QmCurve::InsertKeys(int32_t position, int32_t n) {
    if (position < 0 || n < 1) return 0;
    if (position > m_KeyCount) position = m_KeyCount;
    int64_t needed = static_cast<int64_t>(m_KeyCount) + n;
    int64_t capacity = m_Capacity != 0 ? m_Capacity : 2 * needed;
    while (capacity < needed) capacity *= 2;
    if (capacity > kMaxKeys) return 0;

    size_t before = static_cast<size_t>(position) * sizeof(QmCurveKey);
    size_t after = static_cast<size_t>(m_KeyCount - position) * sizeof(QmCurveKey);
    if (capacity != m_Capacity) {
        QmCurveKey* keys = AllocKeys(static_cast<int32_t>(capacity));
        if (keys == nullptr) return 0;
        if (m_Keys != nullptr) {
            std::memcpy(keys, m_Keys, before);
            std::memcpy(keys + position + n, m_Keys + position, after);
            QmxWorkFree(m_Keys, kQmCurveSource, __LINE__);
        }
        m_Keys = keys;
    } else {
        std::memmove(m_Keys + position + n, m_Keys + position, after);
    }
    std::memset(m_Keys + position, 0, static_cast<size_t>(n) * sizeof(QmCurveKey));
    m_KeyCount += n;
    m_Capacity = static_cast<int32_t>(capacity);
    BindController();
    return 1;
}

int32_t QmCurve::RemoveKeys(int32_t position, int32_t n) {
    if (position < 0 || position >= m_KeyCount || n <= 0) return 0;
    if (n > m_KeyCount - position) n = m_KeyCount - position;
    int32_t remaining = m_KeyCount - n;
    int32_t half = m_Capacity / 2;
    while (remaining < half) half /= 2;
    int32_t capacity = 2 * half;

    size_t before = static_cast<size_t>(position) * sizeof(QmCurveKey);
    size_t after = static_cast<size_t>(m_KeyCount - position - n) * sizeof(QmCurveKey);
    QmCurveKey* keys = capacity != m_Capacity && capacity != 0 ? AllocKeys(capacity) : nullptr;
    if (capacity == 0) {
        QmxWorkFree(m_Keys, kQmCurveSource, __LINE__);
        m_Keys = nullptr;
    } else if (keys != nullptr) {
        std::memcpy(keys, m_Keys, before);
        std::memcpy(keys + position, m_Keys + position + n, after);
        QmxWorkFree(m_Keys, kQmCurveSource, __LINE__);
        m_Keys = keys;
    } else {
        // Same capacity, or no smaller block to be had: close the gap in place.
        std::memmove(m_Keys + position, m_Keys + position + n, after);
        capacity = m_Capacity;
    }
    m_KeyCount = remaining;
    m_Capacity = capacity;
    BindController();
    return n;
}

int32_t QmCurve::GetKeyValue(int32_t key, float* out) const {
    const float* value = m_Controller.GetValuePtr(key);
    if (value == nullptr) return 0;
    if (out != nullptr) *out = *value;
    return 1;
}

int32_t QmCurve::SetInHandle(int32_t key, float dx, float dy) {
    float previous;
    float time;
    QmxTangent tangent = {0.0f, 1.0f};
    if (m_Controller.GetKeyTime(key - 1, &previous) != 0 && m_Controller.GetKeyTime(key, &time) != 0) {
        if (dx < 0.0000001f) dx = 0.0000001f;
        const float span = time - previous;
        tangent = {dy / dx, IsUsableSpan(span) ? std::fabs(dx) / span : 1.0f};
    }
    return m_Controller.SetInTangent(key, &tangent.slope);
}

int32_t QmCurve::SetOutHandle(int32_t key, float dx, float dy) {
    float time;
    float next;
    QmxTangent tangent = {0.0f, 1.0f};
    if (m_Controller.GetKeyTime(key, &time) != 0 && m_Controller.GetKeyTime(key + 1, &next) != 0) {
        // Tested against 0.001 but replaced by 0.0000001, unlike the incoming handle.
        if (dx < 0.001f) dx = 0.0000001f;
        const float span = next - time;
        tangent = {dy / dx, IsUsableSpan(span) ? std::fabs(dx) / span : 1.0f};
    }
    return m_Controller.SetOutTangent(key, &tangent.slope);
}

int32_t QmCurve::SetAutoTangent(int32_t key, int32_t kind, bool incoming) {
    QmxTangent tangent = {0.0f, 1.0f};
    m_Controller.ComputeAutoTangent(key, kind, &tangent, nullptr);
    return incoming ? m_Controller.SetInTangent(key, &tangent.slope)
                    : m_Controller.SetOutTangent(key, &tangent.slope);
}

void QmCurve::GetLinearSlope(int32_t key, QmxTangent* out) const {
    if (out == nullptr) return;
    if (m_KeyCount < 2 || m_Keys == nullptr) {
        *out = {0.0f, 1.0f};
        return;
    }
    int32_t last = m_KeyCount - 1;
    int32_t a = key - 1;
    int32_t b = key + 1;
    if (key <= 0) {
        a = 0;
        b = 1;
    } else if (key >= last) {
        a = last - 1;
        b = last;
    }
    const float span = m_Keys[b].time - m_Keys[a].time;
    *out = {IsUsableSpan(span) ? (m_Keys[b].value - m_Keys[a].value) / span : 0.0f, 1.0f};
}

void QmCurve::ClampRange(float* a, float* b, int32_t mode) const {
    if (m_ClampMode > 1 || a == nullptr || b == nullptr) return;
    if (mode == 0) {
        for (float* v : {a, b}) {
            if (*v > m_Upper)
                *v = m_Upper;
            else if (*v < m_Lower)
                *v = m_Lower;
        }
    } else if (mode == 1) {
        if (*b < m_Upper) *b = m_Upper;
        if (*a < m_Lower) *a = m_Lower;
    }
}
