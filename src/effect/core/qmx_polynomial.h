// Polynomials with float coefficients that evaluate and find their real roots in an interval,
// and the two process-wide cubics of the key-frame controller's tangent-curve mode.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

class QmxPolynomial : public QmxBase {
public:
    explicit QmxPolynomial(int32_t degree = -1);
    QmxPolynomial(const QmxPolynomial& other);
    QmxPolynomial(QmxPolynomial&& other) noexcept;
    QmxPolynomial& operator=(const QmxPolynomial& other) { return Assign(other); }
    ~QmxPolynomial() override;

    QmxPolynomial& Assign(const QmxPolynomial& other);
    // Keeps the coefficients up to the new degree, zeros above; a negative degree frees them. When
    // the new array cannot be had the polynomial stays as it was.
    void Resize(int32_t degree);
    void Free();

    int32_t GetDegree() const { return m_Degree; }
    // No range check.
    float* Coefficient(int32_t i) { return &m_Coefficients[i]; }
    float CoefficientValue(int32_t i) const { return m_Coefficients[i]; }

    // 0 without coefficients.
    float Evaluate(float x) const;

    QmxPolynomial Derivative() const;
    QmxPolynomial Reverse() const;
    QmxPolynomial Negate() const;
    QmxPolynomial Sum(const QmxPolynomial& other) const;
    QmxPolynomial Difference(const QmxPolynomial& other) const;
    QmxPolynomial Product(const QmxPolynomial& other) const;
    QmxPolynomial Scale(float x) const;

    // The real roots in [a, b], increasing, into out (room for as many as the polynomial can
    // report); returns their number. A quadratic reports none, so a cubic's search bisects the
    // whole interval.
    int32_t FindRoots(float a, float b, float* out) const;
    // One root in [a, b] by bisection; 1 when found.
    int32_t Bisect(float a, float b, float* out) const;
    float RootBound() const;
    int32_t FindAllRoots(float* out) const;

private:
    int32_t m_Degree = -1;
    float* m_Coefficients = nullptr;
};

void QmxScalePolynomial(QmxPolynomial* result, float x, const QmxPolynomial* polynomial);

// The value and time cubics of the tangent-curve mode; empty until QmxInitCurvePolynomials.
extern QmxPolynomial QmxCurveValueCubic;
extern QmxPolynomial QmxCurveTimeCubic;

// Gives both cubics zero coefficients (the environment does this when it is built).
void QmxInitCurvePolynomials();
// Frees both cubics' coefficients (degree -1 again).
void QmxFreeCurvePolynomials();
