#include "effect/core/qmx_interpolation.h"

#include <cstring>

#include "effect/core/qmx_heap.h"

namespace {

const char kQmxInterpolationSource[] = "qmx_interpolation.cpp";

// A span of zero length (equal parameters) contributes nothing instead of dividing by zero.
float Ratio(float numerator, float denominator) {
    return denominator != 0.0f ? numerator / denominator : 0.0f;
}

void Difference(float* out, const float* a, const float* b) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] - b[i];
}

// The interior rule: both tangents of cp from its neighbours pp and np.
void InteriorTangents(QmxKBPoint& cp, const QmxKBPoint& pp, const QmxKBPoint& np, float lastParameter) {
    float tc = cp.parameter;
    float tp = pp.parameter;
    float tn = np.parameter;
    // Carries the neighbours of a closed spline over its seam.
    if (tc < tp) {
        tc += lastParameter;
        tn += lastParameter;
    } else if (tc > tn) {
        tn += lastParameter;
    }
    float dIn[3];
    float dOut[3];
    Difference(dIn, cp.position, pp.position);
    Difference(dOut, np.position, cp.position);
    float t = 1.0f - cp.tension;
    float cPlus = 1.0f + cp.continuity;
    float cMinus = 1.0f - cp.continuity;
    float bPlus = 1.0f + cp.bias;
    float bMinus = 1.0f - cp.bias;
    float outScale = Ratio(tn - tc, tn - tp);
    float inScale = Ratio(tc - tp, tn - tp);
    for (int i = 0; i < 3; ++i) {
        cp.outTangent[i] = (t * cPlus * bPlus * dIn[i] + t * cMinus * bMinus * dOut[i]) * outScale;
        cp.inTangent[i] = (t * cMinus * bPlus * dIn[i] + t * cPlus * bMinus * dOut[i]) * inScale;
    }
}

// The start and end rules share one form: step is the end segment (P1 - P0 at the start, Z - Bq at
// the end), d the two-segment span (P2 - P0, Z - A), and ratio the end segment's share of the
// span's parameter length.
void EndTangent(float* tangent, const float* stepTo, const float* stepFrom, const float* spanTo,
                const float* spanFrom, float stepLength, float spanLength, float tension) {
    float k = 0.25f - Ratio(stepLength, 2.0f * spanLength);
    for (int i = 0; i < 3; ++i) {
        float step = stepTo[i] - stepFrom[i];
        float d = spanTo[i] - spanFrom[i];
        tangent[i] = ((step - d / 2.0f) * 1.5f + k * d + d / 2.0f) * (1.0f - tension);
    }
}

}  // namespace

void QmxInitKBPoint(QmxKBPoint* record, float parameter, float x, float y, float z, float tension,
                    float continuity, float bias, float easeFrom, float easeTo) {
    record->parameter = parameter;
    record->spare1 = 0;
    record->position[0] = x;
    record->position[1] = y;
    record->position[2] = z;
    for (int i = 0; i < 3; ++i) {
        record->inTangent[i] = 0.0f;
        record->outTangent[i] = 0.0f;
    }
    record->tension = tension;
    record->continuity = continuity;
    record->bias = bias;
    record->easeFrom = easeFrom;
    record->easeTo = easeTo;
}

QmxInterpolationKBSpline::QmxInterpolationKBSpline(int32_t n) {
    ClearFlags(QMX_FLAG_KB_PREPARED);
    if (n > 2 && !Allocate(n)) AddFlags(QMX_FLAG_FAILED);
}

QmxInterpolationKBSpline::~QmxInterpolationKBSpline() {
    ReleasePoints();
}

void QmxInterpolationKBSpline::ReleasePoints() {
    if (m_Points != nullptr) QmxWorkFree(m_Points, kQmxInterpolationSource, __LINE__);
    m_Points = nullptr;
    m_Capacity = 0;
}

bool QmxInterpolationKBSpline::Allocate(int32_t n) {
    ReleasePoints();
    m_PointCount = 0;
    m_SegmentCount = 0;
    uint64_t bytes = static_cast<uint64_t>(n) * sizeof(QmxKBPoint);
    if (n <= 0 || bytes > UINT32_MAX) return false;
    m_Points = static_cast<QmxKBPoint*>(QmxWorkAlloc(static_cast<uint32_t>(bytes), 0, kQmxInterpolationSource, __LINE__));
    if (m_Points == nullptr) return false;
    std::memset(m_Points, 0, bytes);
    m_Capacity = n;
    m_PointCount = n;
    m_SegmentCount = n - 1;
    return true;
}

void QmxInterpolationKBSpline::Resize(int32_t n) {
    if (n < 2) return;
    ClearFlags(QMX_FLAG_KB_PREPARED);
    if (!Allocate(n)) AddFlags(QMX_FLAG_FAILED);
}

int32_t QmxInterpolationKBSpline::SetPoints(const QmxKBPoint* records, int32_t n) {
    if (n < 0 || (n < 2 && m_Points == nullptr)) return 0;
    if (records == nullptr) {
        if (n > m_Capacity) return 0;
        m_PointCount = n;
        m_SegmentCount = n - 1;
        return 1;
    }
    if (!Allocate(n)) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    std::memcpy(m_Points, records, static_cast<size_t>(n) * sizeof(QmxKBPoint));
    return 1;
}

int32_t QmxInterpolationKBSpline::SetPoint(int32_t index, float parameter, float x, float y, float z,
                                           float tension, float continuity, float bias, float easeFrom,
                                           float easeTo) {
    if (m_Points == nullptr || index < 0 || index >= m_PointCount) return 0;
    QmxInitKBPoint(&m_Points[index], parameter, x, y, z, tension, continuity, bias, easeFrom, easeTo);
    return 1;
}

void QmxInterpolationKBSpline::Prepare() {
    if (m_Points == nullptr || m_PointCount < 2) return;
    QmxKBPoint* p = m_Points;
    int32_t last = m_PointCount - 1;
    if (m_PointCount == 2) {
        float d[3];
        Difference(d, p[1].position, p[0].position);
        for (int i = 0; i < 3; ++i) {
            p[0].outTangent[i] = d[i] * (1.0f - p[0].tension);
            p[1].inTangent[i] = d[i] * (1.0f - p[1].tension);
        }
    } else {
        float lastParameter = p[last].parameter;
        for (int32_t i = 1; i < last; ++i) InteriorTangents(p[i], p[i - 1], p[i + 1], lastParameter);
        if (m_Closed != 0) {
            InteriorTangents(p[0], p[last - 1], p[1], lastParameter);
            InteriorTangents(p[last], p[last - 1], p[1], lastParameter);
        } else {
            const QmxKBPoint& a = p[last - 2];
            const QmxKBPoint& b = p[last - 1];
            QmxKBPoint& z = p[last];
            EndTangent(p[0].outTangent, p[1].position, p[0].position, p[2].position, p[0].position,
                       p[1].parameter - p[0].parameter, p[2].parameter - p[0].parameter, p[0].tension);
            EndTangent(z.inTangent, z.position, b.position, z.position, a.position, z.parameter - b.parameter,
                       z.parameter - a.parameter, z.tension);
        }
    }
    AddFlags(QMX_FLAG_KB_PREPARED);
}

void QmxInterpolationKBSpline::Evaluate(float parameter, float* x, float* y, float* z) const {
    if (m_Points == nullptr || m_PointCount < 1) return;
    const QmxKBPoint* p = m_Points;
    int32_t last = m_PointCount - 1;
    const float* result = nullptr;
    float position[3];
    if (m_PointCount == 1 || parameter < p[0].parameter) {
        result = p[0].position;
    } else if (parameter > p[last].parameter) {
        result = p[last].position;
    } else {
        int32_t i = 0;
        while (i < last - 1 && !(parameter <= p[i + 1].parameter)) ++i;
        float u = Ratio(parameter - p[i].parameter, p[i + 1].parameter - p[i].parameter);
        u = QmxEase(u, p[i].easeFrom, p[i + 1].easeTo);
        float u2 = u * u;
        float u3 = u2 * u;
        float h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
        float h2 = 3.0f * u2 - 2.0f * u3;
        float h3 = u3 - 2.0f * u2 + u;
        float h4 = u3 - u2;
        for (int k = 0; k < 3; ++k)
            position[k] = h1 * p[i].position[k] + h2 * p[i + 1].position[k] + h3 * p[i].outTangent[k] +
                          h4 * p[i + 1].inTangent[k];
        result = position;
    }
    if (x != nullptr) *x = result[0];
    if (y != nullptr) *y = result[1];
    if (z != nullptr) *z = result[2];
}

float QmxEase(float u, float a, float b) {
    float s = a + b;
    if (s == 0.0f) return u;
    if (s > 1.0f) {
        a /= s;
        b /= s;
    }
    float k = 1.0f / (2.0f - a - b);
    if (u < a) return k / a * u * u;
    if (u < 1.0f - b) return k * (2.0f * u - a);
    // At the very end the last branch is 1 (with no deceleration share it would be 0/0).
    if (u >= 1.0f) return 1.0f;
    return 1.0f - k / b * (1.0f - u) * (1.0f - u);
}

QmxInterpolationBezierAD3::QmxInterpolationBezierAD3(const float* controls, float t, float step) {
    Init(controls, t, step);
}

void QmxInterpolationBezierAD3::Init(const float* controls, float t, float step) {
    float c0 = controls[0];
    float c1 = controls[1];
    float c2 = controls[2];
    float s2 = step * step;
    m_Point = (1.0f - t) * (1.0f - t) * c0 + 2.0f * t * (1.0f - t) * c1 + t * t * c2;
    m_Delta = (2.0f * t * step + s2 - 2.0f * step) * c0 + (2.0f * step - 4.0f * t * step - 2.0f * s2) * c1 +
              (2.0f * t * step + s2) * c2;
    m_Delta2 = 2.0f * s2 * (c0 - 2.0f * c1 + c2);
}

float QmxInterpolationBezierAD3::Step() {
    m_Point += m_Delta;
    m_Delta += m_Delta2;
    return m_Point;
}
