// Scalar math of the scene graphics layer. "Ang" forms take or return angle units (65536 per
// turn): arguments convert with one float multiply by 9.58738e-5, results (rounded to float) with
// one float multiply by 10430.378 and truncation. Everything else is computed in double and
// rounded to float.
#pragma once

#include <cstdint>

inline constexpr float KA_RAD_TO_ANGLE = 10430.378f;
inline constexpr float KA_DEG_TO_ANGLE = 182.04445f;
inline constexpr float KA_ANGLE_TO_RAD = 9.58738e-5f;

// Truncating conversions between radians, degrees and units.
int32_t KaMathRadToAng(float radians);
int32_t KaMathDegToAng(float degrees);
float KaMathAngToRad(int32_t units);

float KaMathSinAng(int32_t units);
float KaMathCosAng(int32_t units);
float KaMathTanAng(int32_t units);
void KaMathSinCosAng(float* outSin, float* outCos, int32_t units);
float KaMathCotAng(int32_t units);
float KaMathSecAng(int32_t units);
float KaMathCscAng(int32_t units);
float KaMathSin(float radians);
float KaMathCos(float radians);
float KaMathTan(float radians);
float KaMathCot(float radians);
float KaMathSec(float radians);
float KaMathCsc(float radians);

int32_t KaMathAsinAng(float x);
int32_t KaMathAcosAng(float x);
int32_t KaMathAtanAng(float x);
int32_t KaMathAtan2Ang(float y, float x);
int32_t KaMathAcotAng(float x);
int32_t KaMathAsecAng(float x);
int32_t KaMathAcscAng(float x);
float KaMathAsin(float x);
float KaMathAcos(float x);
float KaMathAtan(float x);
float KaMathAtan2(float y, float x);
float KaMathAcot(float x);
float KaMathAsec(float x);
float KaMathAcsc(float x);

float KaMathSinhAng(int32_t units);
float KaMathCoshAng(int32_t units);
float KaMathTanhAng(int32_t units);
float KaMathCschAng(int32_t units);
float KaMathSechAng(int32_t units);
float KaMathCothAng(int32_t units);
float KaMathSinh(float x);
float KaMathCosh(float x);
float KaMathTanh(float x);
float KaMathCsch(float x);
float KaMathSech(float x);
float KaMathCoth(float x);

float KaMathAsinh(float x);
float KaMathAcosh(float x);
float KaMathAcoth(float x);
int32_t KaMathAsinhAng(float x);
int32_t KaMathAcoshAng(float x);
int32_t KaMathAcothAng(float x);

float KaMathExp(float x);
float KaMathLog(float x);
float KaMathLog10(float x);
float KaMathLog2(float x);
float KaMathPow(float x, float y);
float KaMathFmod(float x, float y);
float KaMathSqrt(float x);
float KaMathInvSqrt(float x);
float KaMathHypot(float x, float y);
float KaMathHypot(float x, float y, float z);

float KaMathAbs(float x);
float KaMathFloor(float x);
float KaMathCeil(float x);
float KaMathTrunc(float x);
float KaMathRoundAway(float x);
float KaMathFrac(float x);
float KaMathIntToFloat(int32_t i);
