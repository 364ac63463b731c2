// An easing curve in the unit square: a cubic Bezier from (0, 0) to (1, 1) shaped by two inner
// control points. Solve maps a normalised time x to the curve's y where the curve's x equals it.
#pragma once

#include <cmath>

class CubicBezier {
public:
    CubicBezier(float x1, float y1, float x2, float y2)
        : m_Cx(3.0f * x1),
          m_Bx(3.0f * (x2 - x1) - m_Cx),
          m_Ax(1.0f - m_Cx - m_Bx),
          m_Cy(3.0f * y1),
          m_By(3.0f * (y2 - y1) - m_Cy),
          m_Ay(1.0f - m_Cy - m_By) {}
    virtual ~CubicBezier() = default;

    float EvalX(float t) const { return ((m_Ax * t + m_Bx) * t + m_Cx) * t; }
    float EvalY(float t) const { return ((m_Ay * t + m_By) * t + m_Cy) * t; }
    float EvalSlopeX(float t) const { return (3.0f * m_Ax * t + 2.0f * m_Bx) * t + m_Cx; }

    // Newton's method from t = x (at most 8 steps), then bisection over 0..1. x is not clamped
    // for Newton: an x outside 0..1 that Newton resolves gives a t outside 0..1.
    float FindT(float x, float epsilon) const {
        float t = x;
        for (int i = 0; i < 8; ++i) {
            const float d = EvalX(t) - x;
            if (std::fabs(d) < epsilon) return t;
            const float slope = EvalSlopeX(t);
            if (std::fabs(static_cast<double>(slope)) < 1e-6) break;
            t -= d / slope;
        }
        float lo = 0.0f;
        float hi = 1.0f;
        t = x;
        if (t < lo) return lo;
        if (t > hi) return hi;
        while (lo < hi) {
            const float at = EvalX(t);
            if (std::fabs(at - x) < epsilon) return t;
            if (x > at) {
                lo = t;
            } else {
                hi = t;
            }
            const float next = (hi - lo) * 0.5f + lo;
            // In floats the interval stops shrinking before lo reaches hi; end there rather
            // than loop for ever.
            if (next == t) break;
            t = next;
        }
        return t;
    }
    float Solve(float x, float epsilon) const { return EvalY(FindT(x, epsilon)); }

private:
    // Declared in the order the constructor computes them (c before b before a).
    float m_Cx, m_Bx, m_Ax;
    float m_Cy, m_By, m_Ay;
};
