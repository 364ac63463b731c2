// Key search, interpolation and automatic tangents of the key-frame controller.
#include "effect/core/qmx_controller.h"
#include "effect/core/qmx_polynomial.h"

int32_t QmxController::SearchBisect(float time, int32_t* lo, int32_t* hi) const {
    *lo = -1;
    *hi = -1;
    if (m_KeyCount <= 0 || HasStream(QMX_STREAM_TIME) == 0) return 0;
    int32_t last = m_KeyCount - 1;
    if (time <= Time(0)) {
        *hi = 0;
        return 1;
    }
    if (time >= Time(last)) {
        *lo = last;
        return 1;
    }
    int32_t low = 0;
    int32_t high = last;
    int32_t m = m_KeyCount / 2;
    // Keys out of order (or a NaN time) could walk off the list; the bound keeps the reads inside.
    for (int32_t guard = 0; guard <= m_KeyCount && m >= 0 && m <= last; ++guard) {
        if (Time(m) > time) {
            high = m + 1;
            m = (m + low) / 2;
        } else if (m == last) {
            break;
        } else if (Time(m + 1) >= time) {
            *lo = m;
            *hi = m + 1;
            return 1;
        } else {
            low = m;
            m = (m + high) / 2;
        }
    }
    return 0;
}

int32_t QmxController::SearchCached(float time, int32_t* lo, int32_t* hi) {
    *lo = -1;
    *hi = -1;
    if (m_KeyCount <= 0 || HasStream(QMX_STREAM_TIME) == 0) return 0;
    int32_t last = m_KeyCount - 1;
    // The bounds of the last reset, not the current key times.
    if (time <= m_FirstTime) {
        *hi = 0;
        m_CachedKey = 0;
        return 1;
    }
    if (time >= m_LastTime) {
        *lo = last;
        m_CachedKey = last;
        return 1;
    }
    if (m_CachedKey < 0) return 0;
    // A reset at or after the last key leaves the key count here; so can a shrunk key list.
    int32_t c = m_CachedKey < last ? m_CachedKey : last;
    if (time >= Time(c)) {
        while (c + 1 < m_KeyCount && !(Time(c + 1) > time)) ++c;
    } else {
        for (int32_t i = c - 1; i >= 0; --i) {
            if (Time(i) <= time) {
                c = i;
                break;
            }
        }
    }
    m_CachedKey = c;
    if (c >= last) {
        *lo = last;
    } else {
        *lo = c;
        *hi = c + 1;
    }
    return 1;
}

void QmxController::Locate(float time, int32_t* lo, int32_t* hi, float* u) {
    *u = 0.0f;
    *lo = -1;
    *hi = -1;
    if (m_KeyCount <= 0 || HasStream(QMX_STREAM_TIME) == 0) return;
    if (m_KeyCount == 1) {
        *lo = 0;
        *hi = 0;
        return;
    }
    float t = WrapTime(time);
    if (m_CachedKey == QMX_NO_CACHED_KEY)
        SearchBisect(t, lo, hi);
    else
        SearchCached(t, lo, hi);
    if (*lo >= 0 && *hi >= 0) {
        float duration = Time(*hi) - Time(*lo);
        // Keys at one time: the segment is evaluated at its start.
        *u = duration != 0.0f ? (t - Time(*lo)) / duration : 0.0f;
    }
}

int32_t QmxController::Evaluate(float time, float* out, float) {
    if (HasStream(QMX_STREAM_VALUE) == 0) return 0;
    int32_t lo;
    int32_t hi;
    float u;
    Locate(time, &lo, &hi, &u);
    float value;
    if (lo == hi) {
        if (lo == -1) return 0;
        value = Value(lo);
    } else if (lo == -1) {
        value = Value(hi);
    } else if (hi == -1) {
        value = Value(lo);
    } else {
        float va = Value(lo);
        float vb = Value(hi);
        switch (m_Interpolation) {
            case QMX_INTERPOLATE_LINEAR:
                value = (1.0f - u) * va + u * vb;
                break;
            case QMX_INTERPOLATE_SMOOTH: {
                float u2 = u * u;
                float u3 = u2 * u;
                value = (2.0f * u3 - 3.0f * u2 + 1.0f) * va + (3.0f * u2 - 2.0f * u3) * vb;
                break;
            }
            case QMX_INTERPOLATE_TANGENT:
                value = EvaluateTangentCurve(lo, hi, WrapTime(time));
                break;
            default:
                value = va;
                break;
        }
    }
    if (out != nullptr) *out = value;
    return 1;
}

QmxTangent QmxController::ReadTangent(int32_t stream, int32_t key) const {
    const float* element = Element(stream, key);
    return {element[0], m_Streams[stream].components >= 2 ? element[1] : 1.0f};
}

float QmxController::EvaluateTangentCurve(int32_t lo, int32_t hi, float time) const {
    float va = Value(lo);
    // The cubics have coefficients only while an environment exists.
    if (QmxCurveValueCubic.GetDegree() < 3 || QmxCurveTimeCubic.GetDegree() < 3) return va;
    float vb = Value(hi);
    float t0 = Time(lo);
    float dt = Time(hi) - t0;
    float dv = vb - va;
    QmxTangent out = {0.0f, 1.0f};
    QmxTangent in = {0.0f, 1.0f};
    if (HasStream(QMX_STREAM_OUT_TANGENT) != 0)
        out = ReadTangent(QMX_STREAM_OUT_TANGENT, lo);
    else
        ComputeAutoTangent(lo, 0, &out, nullptr);
    if (HasStream(QMX_STREAM_IN_TANGENT) != 0)
        in = ReadTangent(QMX_STREAM_IN_TANGENT, hi);
    else
        ComputeAutoTangent(hi, 0, &in, nullptr);
    float a0 = out.weight * dt;
    float a1 = in.weight * dt;
    float b0 = out.slope * a0;
    float b1 = in.slope * a1;

    QmxPolynomial& valueCubic = QmxCurveValueCubic;
    *valueCubic.Coefficient(0) = va;
    *valueCubic.Coefficient(1) = b0;
    *valueCubic.Coefficient(2) = 3.0f * dv - 2.0f * b0 - b1;
    *valueCubic.Coefficient(3) = b0 + b1 - 2.0f * dv;
    QmxPolynomial& timeCubic = QmxCurveTimeCubic;
    *timeCubic.Coefficient(0) = t0 - time;
    *timeCubic.Coefficient(1) = a0;
    *timeCubic.Coefficient(2) = 3.0f * dt - 2.0f * a0 - a1;
    *timeCubic.Coefficient(3) = a0 + a1 - 2.0f * dt;

    float roots[3];
    if (timeCubic.FindRoots(0.0f, 1.0f, roots) != 1) return va;
    return valueCubic.Evaluate(roots[0]);
}

void QmxController::ComputeAutoTangent(int32_t key, int32_t kind, QmxTangent* outA, QmxTangent* outB) const {
    float time;
    if (GetKeyTime(key, &time) == 0) return;
    auto valueOf = [this](int32_t k) {
        const float* v = GetValuePtr(k);
        return v != nullptr ? *v : 0.0f;
    };
    float tp = time;
    float vp = valueOf(key);
    float tn = time;
    float vn = vp;
    if (GetKeyTime(key - 1, &tp) != 0) vp = valueOf(key - 1);
    if (GetKeyTime(key + 1, &tn) != 0) vn = valueOf(key + 1);
    float weight;
    switch (kind) {
        case 1:
            weight = 0.5f;
            break;
        case 2:
            weight = 2.0f;
            break;
        case 3:
            weight = 0.0f;
            break;
        default:
            weight = 1.0f;
            break;
    }
    float slope = tn - tp >= 0.000001f && kind != 3 ? (vn - vp) / (tn - tp) : 0.0f;
    if (outA != nullptr) *outA = {slope, weight};
    if (outB != nullptr) *outB = {slope, weight};
}
