#include "effect/core/qmx_polynomial.h"

#include <cmath>
#include <cstring>

#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_math.h"

namespace {

const char kQmxPolynomialSource[] = "qmx_polynomial.cpp";
constexpr float kRootTolerance = 0.000001f;
const float kInverseLn2 = static_cast<float>(1.0 / std::log(2.0));

float* AllocFloats(int32_t count) {
    return static_cast<float*>(
        QmxWorkAlloc(static_cast<uint32_t>(count) * sizeof(float), 0, kQmxPolynomialSource, __LINE__));
}

int32_t Larger(int32_t a, int32_t b) {
    return a > b ? a : b;
}

}  // namespace

// Value cubic first: the two are built in this order.
QmxPolynomial QmxCurveValueCubic;
QmxPolynomial QmxCurveTimeCubic;

QmxPolynomial::QmxPolynomial(int32_t degree) {
    Resize(degree);
}

QmxPolynomial::QmxPolynomial(const QmxPolynomial& other) : QmxBase(other) {
    if (other.m_Degree < 0) return;
    Resize(other.m_Degree);
    if (m_Degree == other.m_Degree)
        std::memcpy(m_Coefficients, other.m_Coefficients, (m_Degree + 1) * sizeof(float));
}

QmxPolynomial::QmxPolynomial(QmxPolynomial&& other) noexcept
    : QmxBase(other), m_Degree(other.m_Degree), m_Coefficients(other.m_Coefficients) {
    other.m_Degree = -1;
    other.m_Coefficients = nullptr;
}

QmxPolynomial::~QmxPolynomial() {
    Free();
}

void QmxPolynomial::Free() {
    if (m_Coefficients != nullptr) QmxWorkFree(m_Coefficients, kQmxPolynomialSource, __LINE__);
    m_Coefficients = nullptr;
    m_Degree = -1;
}

QmxPolynomial& QmxPolynomial::Assign(const QmxPolynomial& other) {
    if (&other == this) return *this;
    Resize(other.m_Degree);
    if (m_Degree >= 0 && m_Degree == other.m_Degree)
        std::memcpy(m_Coefficients, other.m_Coefficients, (m_Degree + 1) * sizeof(float));
    return *this;
}

void QmxPolynomial::Resize(int32_t degree) {
    if (degree == m_Degree) return;
    if (degree < 0) {
        Free();
        return;
    }
    if (degree >= static_cast<int32_t>(UINT32_MAX / sizeof(float)) - 1) return;
    float* coefficients = AllocFloats(degree + 1);
    if (coefficients == nullptr) return;
    int32_t kept = m_Degree < degree ? m_Degree : degree;
    for (int32_t i = 0; i <= degree; ++i) coefficients[i] = i <= kept ? m_Coefficients[i] : 0.0f;
    if (m_Coefficients != nullptr) QmxWorkFree(m_Coefficients, kQmxPolynomialSource, __LINE__);
    m_Coefficients = coefficients;
    m_Degree = degree;
}

float QmxPolynomial::Evaluate(float x) const {
    if (m_Degree < 0) return 0.0f;
    float result = m_Coefficients[m_Degree];
    for (int32_t i = m_Degree - 1; i >= 0; --i) result = result * x + m_Coefficients[i];
    return result;
}

QmxPolynomial QmxPolynomial::Derivative() const {
    QmxPolynomial result(m_Degree - 1);
    for (int32_t i = 0; i <= result.m_Degree; ++i)
        result.m_Coefficients[i] = static_cast<float>(i + 1) * m_Coefficients[i + 1];
    return result;
}

QmxPolynomial QmxPolynomial::Reverse() const {
    QmxPolynomial result(m_Degree);
    for (int32_t i = 0; i <= result.m_Degree; ++i) result.m_Coefficients[i] = m_Coefficients[m_Degree - i];
    return result;
}

QmxPolynomial QmxPolynomial::Negate() const {
    return Scale(-1.0f);
}

QmxPolynomial QmxPolynomial::Scale(float x) const {
    QmxPolynomial result(m_Degree);
    for (int32_t i = 0; i <= result.m_Degree; ++i) result.m_Coefficients[i] = m_Coefficients[i] * x;
    return result;
}

QmxPolynomial QmxPolynomial::Sum(const QmxPolynomial& other) const {
    QmxPolynomial result(Larger(m_Degree, other.m_Degree));
    if (result.m_Degree != Larger(m_Degree, other.m_Degree)) return QmxPolynomial();
    for (int32_t i = 0; i <= m_Degree; ++i) result.m_Coefficients[i] += m_Coefficients[i];
    for (int32_t i = 0; i <= other.m_Degree; ++i) result.m_Coefficients[i] += other.m_Coefficients[i];
    return result;
}

QmxPolynomial QmxPolynomial::Difference(const QmxPolynomial& other) const {
    QmxPolynomial result(Larger(m_Degree, other.m_Degree));
    if (result.m_Degree != Larger(m_Degree, other.m_Degree)) return QmxPolynomial();
    for (int32_t i = 0; i <= m_Degree; ++i) result.m_Coefficients[i] += m_Coefficients[i];
    for (int32_t i = 0; i <= other.m_Degree; ++i) result.m_Coefficients[i] -= other.m_Coefficients[i];
    return result;
}

QmxPolynomial QmxPolynomial::Product(const QmxPolynomial& other) const {
    if (m_Degree < 0 || other.m_Degree < 0) return QmxPolynomial();
    QmxPolynomial result(m_Degree + other.m_Degree);
    if (result.m_Degree != m_Degree + other.m_Degree) return QmxPolynomial();
    for (int32_t i = 0; i <= m_Degree; ++i)
        for (int32_t j = 0; j <= other.m_Degree; ++j)
            result.m_Coefficients[i + j] += m_Coefficients[i] * other.m_Coefficients[j];
    return result;
}

void QmxScalePolynomial(QmxPolynomial* result, float x, const QmxPolynomial* polynomial) {
    result->Assign(polynomial->Scale(x));
}

int32_t QmxPolynomial::Bisect(float a, float b, float* out) const {
    float fa = Evaluate(a);
    float fb = Evaluate(b);
    if (std::fabs(fa) <= kRootTolerance) {
        *out = a;
        return 1;
    }
    if (std::fabs(fb) <= kRootTolerance) {
        *out = b;
        return 1;
    }
    // Enough halvings to bring the interval below about e^-6; an empty or reversed interval
    // (log of 0 or less) truncates to the lowest integer, so none.
    float halvings = 2.0f * std::ceil((std::log(b - a) + 6.0f) * kInverseLn2);
    int32_t n = qmx::TruncateToInt32(halvings);
    // An interval already that short is its own answer: its midpoint.
    *out = (a + b) / 2.0f;
    for (int32_t i = 0; i < n; ++i) {
        float m = (a + b) / 2.0f;
        *out = m;
        float fm = Evaluate(m);
        if (std::fabs(fm) <= kRootTolerance) return 1;
        if (fm * fa < 0.0f) {
            b = m;
            fb = fm;
        } else if (fm * fb < 0.0f) {
            a = m;
            fa = fm;
        } else {
            return 0;
        }
    }
    return 1;
}

int32_t QmxPolynomial::FindRoots(float a, float b, float* out) const {
    if (m_Degree == 1) return Bisect(a, b, out);
    if (m_Degree < 3) return 0;

    QmxPolynomial derivative = Derivative();
    int32_t k = derivative.FindRoots(a, b, out);
    float* candidates = AllocFloats(k + 1);
    if (candidates == nullptr) return 0;
    int32_t found = 0;
    float root;
    if (k == 0) {
        if (Bisect(a, b, &root) != 0) candidates[found++] = root;
    } else {
        if (Bisect(a, out[0], &root) != 0) candidates[found++] = root;
        for (int32_t j = 0; j + 1 < k; ++j)
            if (Bisect(out[j], out[j + 1], &root) != 0) candidates[found++] = root;
        if (Bisect(out[k - 1], b, &root) != 0) candidates[found++] = root;
    }
    int32_t count = 0;
    if (found > 0) {
        out[count++] = candidates[0];
        // Each candidate is compared with the one before it, whether that one was kept or not.
        for (int32_t i = 1; i < found; ++i)
            if (std::fabs(candidates[i] - candidates[i - 1]) > kRootTolerance) out[count++] = candidates[i];
    }
    QmxWorkFree(candidates, kQmxPolynomialSource, __LINE__);
    return count;
}

float QmxPolynomial::RootBound() const {
    if (m_Degree <= 0) return 1.0f;
    float leading = std::fabs(m_Coefficients[m_Degree]);
    float constant = std::fabs(m_Coefficients[0]);
    float divisor = leading >= constant ? leading : constant;
    float largest = 0.0f;
    for (int32_t i = 0; i < m_Degree; ++i) {
        float ratio = std::fabs(m_Coefficients[i]) / divisor;
        if (ratio > largest) largest = ratio;
    }
    return 1.0f + largest;
}

int32_t QmxPolynomial::FindAllRoots(float* out) const {
    float bound = RootBound();
    return FindRoots(-bound, bound, out);
}

void QmxInitCurvePolynomials() {
    QmxCurveValueCubic.Assign(QmxPolynomial(3));
    QmxCurveTimeCubic.Assign(QmxPolynomial(3));
}

void QmxFreeCurvePolynomials() {
    QmxCurveValueCubic.Free();
    QmxCurveTimeCubic.Free();
}
