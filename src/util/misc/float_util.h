// Small floating-point functions: classification on the bit patterns, the next representable
// value, integer powers, and closeness tests.
#pragma once

namespace prj {

float FloatInfinity();
// Exponent bits all ones and mantissa not zero.
bool IsNaN(float x);
// x < 0: false for -0.0 and for NaN.
bool IsNegative(float x);
// The next representable float after a towards b. A NaN a answers a, then a NaN b answers b; a
// equal to b answers a; from zero the smallest subnormal with b's sign; stepping outwards from the
// largest finite value answers infinity with a's sign.
float NextAfter(float a, float b);
double NextAfter(double a, double b);
// tolerance >= |b - a|, in double precision.
bool ApproximatelyEqual(double a, double b, double tolerance);

// The number parsers' helpers.
bool is_inf(double x);  // neither NaN nor finite
bool is_inf(float x);   // exponent all ones, mantissa zero
bool is_nan(double x);
bool is_nan(float x);
inline float next_after(float a, float b) { return NextAfter(a, b); }
inline double next_after(double a, double b) { return NextAfter(a, b); }
// x raised to n by repeated squaring; the reciprocal for a negative n.
float ipow(float x, int n);
double ipow(double x, int n);
long double ipow(long double x, int n);
// 1 when a and b have the same bits, 2 when b is the next representable value after a towards b,
// else 0.
int float_near(float a, float b);
int double_near(double a, double b);

// The standard floating remainder in single precision.
float fmod_float(float a, float b);
// |x| <= 0.000001.
bool near_zero(float x);

}  // namespace prj
