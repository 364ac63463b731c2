/*
 * Exercises heap-backed polynomials whose coefficient i belongs to x^i: storage and copying,
 * arithmetic, then bisection and root finding. Make builds the inputs and Coefficients reads
 * results back as a vector, so whole polynomials can be compared at once. Every test declares its
 * EffectHeap first, because polynomial storage comes out of it and locals are destroyed in reverse
 * order. Three tests also read the heap's byte count to show that temporaries, derivatives and the
 * shared curve polynomials give their memory back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "effect/core/qmx_polynomial.h"
#include "support/effect/effect_heap.h"

using testsupport::EffectHeap;

namespace {

// The degree is one less than the count, so an empty list would give degree -1, the empty
// polynomial, and the loop would write nothing.
QmxPolynomial Make(std::initializer_list<float> coefficients) {
    QmxPolynomial p(static_cast<int32_t>(coefficients.size()) - 1);
    int32_t i = 0;
    for (float c : coefficients) *p.Coefficient(i++) = c;
    return p;
}

std::vector<float> Coefficients(const QmxPolynomial& p) {
    std::vector<float> result;
    for (int32_t i = 0; i <= p.GetDegree(); ++i) result.push_back(p.CoefficientValue(i));
    return result;
}

TEST(QmxPolynomial, ResizeKeepsTheLowCoefficientsAndZerosTheRest) {
    EffectHeap heap;
    {
        // The inner scope makes the polynomials give their storage back before the final byte
        // count. At x = 2 the value is 1 + 2*2 + 3*4 + 4*8 = 49.
        QmxPolynomial p = Make({1, 2, 3, 4});
        EXPECT_FLOAT_EQ(p.Evaluate(2.0f), 1 + 4 + 12 + 32);
        p.Resize(1);
        EXPECT_EQ(Coefficients(p), (std::vector<float>{1, 2}));
        p.Resize(3);
        EXPECT_EQ(Coefficients(p), (std::vector<float>{1, 2, 0, 0}));
        p.Resize(-1);
        EXPECT_EQ(p.GetDegree(), -1);
        EXPECT_EQ(p.Evaluate(5.0f), 0.0f);
        QmxPolynomial copy(Make({7, 8}));
        QmxPolynomial assigned;
        assigned = copy;
        // A second name for the same object, so the next line is a self-assignment; freeing the
        // old storage before copying would lose 7 and 8.
        const QmxPolynomial& same = assigned;
        assigned = same;
        EXPECT_EQ(Coefficients(assigned), (std::vector<float>{7, 8}));
    }
    EXPECT_EQ(heap.BytesInUse(), 0);
}

TEST(QmxPolynomial, ArithmeticGivesNewPolynomials) {
    EffectHeap heap;
    QmxPolynomial a = Make({1, -2, 3});  // 1 - 2x + 3x^2
    QmxPolynomial b = Make({4, 5});      // 4 + 5x
    struct Case {
        QmxPolynomial result;
        std::vector<float> expected;
    };
    QmxPolynomial scaled;
    QmxScalePolynomial(&scaled, 0.5f, &a);
    // Product by hand: (1 - 2x + 3x^2)(4 + 5x) = 4 + (5 - 8)x + (12 - 10)x^2 + 15x^3. The
    // derivative of a constant has degree -1, hence the empty vector.
    const Case cases[] = {
        {a.Derivative(), {-2, 6}},     {a.Reverse(), {3, -2, 1}},
        {a.Negate(), {-1, 2, -3}},     {a.Sum(b), {5, 3, 3}},
        {b.Sum(a), {5, 3, 3}},         {a.Difference(b), {-3, -7, 3}},
        {b.Difference(a), {3, 7, -3}}, {a.Product(b), {4, -3, 2, 15}},
        {a.Scale(2.0f), {2, -4, 6}},   {QmxPolynomial(scaled), {0.5f, -1, 1.5f}},
        {Make({9}).Derivative(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Coefficients(c.result), c.expected);
}

TEST(QmxPolynomial, BisectionHalvesEighteenTimesOnTheUnitInterval) {
    EffectHeap heap;
    QmxPolynomial line = Make({-0.3f, 1});
    float root = -1.0f;
    EXPECT_EQ(line.Bisect(0.0f, 1.0f, &root), 1);
    EXPECT_LE(std::fabs(root - 0.3f), std::ldexp(1.0f, -17));

    struct Case {
        QmxPolynomial p;
        float a, b;
        int32_t found;
        float root;
    };
    const Case cases[] = {
        {Make({-0.5f, 1}), 0, 1, 1, 0.5f},  // first midpoint
        {Make({0.0f, 1}), 0, 1, 1, 0.0f},   // at an end
        {Make({-1.0f, 1}), 0, 1, 1, 1.0f},
        {Make({2.0f, 1}), 0, 1, 0, 0.5f},            // no sign change: the first midpoint, not found
        {Make({-10, 1}), 0.5f, 0.501f, 1, 0.5005f},  // shorter than e^-6: no halving, the midpoint
        {Make({-10, 1}), 0.7f, 0.7f, 1, 0.7f},
    };
    for (const Case& c : cases) {
        // The sentinel shows that Bisect writes its output even when it returns 0: for 2 + x it
        // still leaves the midpoint 0.5.
        float out = -99.0f;
        EXPECT_EQ(c.p.Bisect(c.a, c.b, &out), c.found) << c.a << " " << c.b;
        EXPECT_FLOAT_EQ(out, c.root) << c.a << " " << c.b;
    }
}

TEST(QmxPolynomial, FindRootsReportsNoneForAQuadraticSoACubicBisectsTheWholeInterval) {
    EffectHeap heap;
    float roots[4] = {-1, -1, -1, -1};
    // (x - 0.25)(x - 0.75) has two roots in range, yet a quadratic reports none.
    EXPECT_EQ(Make({0.1875f, -1, 1}).FindRoots(0, 1, roots), 0);
    // (x - 0.2)(x - 0.5)(x - 0.8): one bisection of [0, 1], which meets 0.5 first.
    QmxPolynomial cubic = Make({-0.08f, 0.66f, -1.5f, 1});
    EXPECT_EQ(cubic.FindRoots(0, 1, roots), 1);
    EXPECT_FLOAT_EQ(roots[0], 0.5f);
    EXPECT_EQ(Make({-0.4f, 1}).FindRoots(0, 1, roots), 1);
    EXPECT_EQ(Make({3}).FindRoots(0, 1, roots), 0);
    EXPECT_EQ(QmxPolynomial().FindRoots(0, 1, roots), 0);

    // (x - 0.5)^4 - 0.01: the derivative's root 0.5 splits the search into two bisections.
    QmxPolynomial quartic = Make({0.0525f, -0.5f, 1.5f, -2, 1});
    // Read after quartic exists, since its own coefficients stay allocated across the call.
    int32_t held = heap.BytesInUse();
    ASSERT_EQ(quartic.FindRoots(0, 1, roots), 2);
    EXPECT_EQ(heap.BytesInUse(), held);  // derivatives and candidate buffers went back
    float offset = std::sqrt(0.1f);
    EXPECT_NEAR(roots[0], 0.5f - offset, 1e-4f);
    EXPECT_NEAR(roots[1], 0.5f + offset, 1e-4f);
    // (x - 0.5)^4: both bisections end on the critical point; the repeat is dropped.
    QmxPolynomial touching = Make({0.0625f, -0.5f, 1.5f, -2, 1});
    ASSERT_EQ(touching.FindRoots(0, 1, roots), 1);
    EXPECT_FLOAT_EQ(roots[0], 0.5f);
}

TEST(QmxPolynomial, RootBoundAndAllRoots) {
    EffectHeap heap;
    // x^2 - 3x + 2: the constant term is the larger end, so it divides.
    EXPECT_FLOAT_EQ(Make({2, -3, 1}).RootBound(), 2.5f);
    // Both bounds equal 1 plus the middle coefficient's size over the larger end: 1 + 3/2 = 2.5
    // and 1 + 6/2 = 4.
    EXPECT_FLOAT_EQ(Make({1, -6, 2}).RootBound(), 4.0f);  // the leading term divides
    EXPECT_FLOAT_EQ(Make({5}).RootBound(), 1.0f);
    float roots[4];
    QmxPolynomial cubic = Make({-6, 0, 0, 1});  // x^3 = 6
    ASSERT_EQ(cubic.FindAllRoots(roots), 1);
    EXPECT_NEAR(roots[0], std::cbrt(6.0f), 1e-4f);
}

TEST(QmxCurvePolynomials, ExistEmptyUntilInitialisedAndAreFreedAgain) {
    EffectHeap heap;
    EXPECT_EQ(QmxCurveValueCubic.GetDegree(), -1);
    EXPECT_EQ(QmxCurveTimeCubic.GetDegree(), -1);
    QmxInitCurvePolynomials();
    EXPECT_EQ(Coefficients(QmxCurveValueCubic), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Coefficients(QmxCurveTimeCubic), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_GT(heap.BytesInUse(), 0);
    // The two polynomials are globals that outlive this test's heap, so their storage must go back
    // before the heap is destroyed.
    QmxFreeCurvePolynomials();
    EXPECT_EQ(QmxCurveValueCubic.GetDegree(), -1);
    EXPECT_EQ(QmxCurveTimeCubic.GetDegree(), -1);
    EXPECT_EQ(heap.BytesInUse(), 0);
}

}  // namespace
