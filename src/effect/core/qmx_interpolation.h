// Spline interpolators of the effect runtime: a Kochanek-Bartels spline through 3D points and a
// quadratic Bezier curve stepped by forward differences.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

// One point of a Kochanek-Bartels spline (88 bytes; arrays of them are exchanged with SetPoints).
struct QmxKBPoint {
    float parameter;      // 0: position along the parameter axis, non-decreasing from point to point
    uint32_t spare1;      // 4: cleared by SetPoint
    float position[3];    // 8
    uint32_t spare5;      // 20
    float inTangent[3];   // 24: computed by Prepare
    uint32_t spare9;      // 36
    float outTangent[3];  // 40: computed by Prepare
    uint32_t spare13[4];  // 52
    float tension;        // 68
    float continuity;     // 72
    float bias;           // 76
    float easeFrom;       // 80: at the start of the segment that leaves this point
    float easeTo;         // 84: at the end of the segment that arrives at this point
};
static_assert(sizeof(QmxKBPoint) == 88);

// Flag of the spline's base header: the tangents are prepared.
inline constexpr uint16_t QMX_FLAG_KB_PREPARED = QMX_FLAG_READY;

class QmxInterpolationKBSpline : public QmxBase {
public:
    // Storage only for n > 2 (a spline of two points is made with Resize).
    explicit QmxInterpolationKBSpline(int32_t n);
    ~QmxInterpolationKBSpline() override;
    QmxInterpolationKBSpline(const QmxInterpolationKBSpline&) = delete;
    QmxInterpolationKBSpline& operator=(const QmxInterpolationKBSpline&) = delete;

    // Nothing for n < 2; otherwise fresh storage of n points (contents undefined until set).
    void Resize(int32_t n);
    // Copies n records into fresh storage; with null records only the counts change (refused when
    // n exceeds the storage).
    int32_t SetPoints(const QmxKBPoint* records, int32_t n);
    int32_t SetPoint(int32_t index, float parameter, float x, float y, float z, float tension,
                     float continuity, float bias, float easeFrom, float easeTo);
    // Computes every tangent; needs two points or more.
    void Prepare();
    // The point at the parameter; outputs may be null. Nothing is written without points.
    void Evaluate(float parameter, float* x, float* y, float* z) const;

    int32_t GetPointCount() const { return m_PointCount; }
    int32_t GetSegmentCount() const { return m_SegmentCount; }
    const QmxKBPoint* GetPoints() const { return m_Points; }
    int32_t IsClosed() const { return m_Closed; }
    void SetClosed(int32_t closed) { m_Closed = closed; }

private:
    bool Allocate(int32_t n);
    void ReleasePoints();

    QmxKBPoint* m_Points = nullptr;
    int32_t m_PointCount = 0;
    int32_t m_SegmentCount = 0;
    int32_t m_Closed = 0;
    [[maybe_unused]] uint32_t m_Reserved[2] = {};
    int32_t m_Capacity = 0;  // records allocated
};

void QmxInitKBPoint(QmxKBPoint* record, float parameter, float x, float y, float z, float tension,
                    float continuity, float bias, float easeFrom, float easeTo);

// Eases u in [0, 1] with an acceleration share a at the start and a deceleration share b at the end.
float QmxEase(float u, float a, float b);

class QmxInterpolationBezierAD3 : public QmxBase {
public:
    QmxInterpolationBezierAD3() = default;
    QmxInterpolationBezierAD3(const float* controls, float t, float step);

    // Starts at t on the curve through controls[0..2], stepping by step.
    void Init(const float* controls, float t, float step);
    // The curve value at the next step.
    float Step();
    float GetPoint() const { return m_Point; }

private:
    float m_Point = 0.0f;
    float m_Delta = 0.0f;
    float m_Delta2 = 0.0f;
};
