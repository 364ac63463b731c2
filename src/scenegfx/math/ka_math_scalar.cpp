#include "scenegfx/math/ka_math_scalar.h"

#include <bit>
#include <cmath>

#include "xw/math/xw_math_types.h"

static_assert(std::bit_cast<uint32_t>(KA_RAD_TO_ANGLE) == 0x4622F983u);
static_assert(std::bit_cast<uint32_t>(KA_DEG_TO_ANGLE) == 0x43360B61u);
static_assert(std::bit_cast<uint32_t>(KA_ANGLE_TO_RAD) == 0x38C90FDBu);

namespace {

double Rad(int32_t units) { return static_cast<double>(static_cast<float>(units) * KA_ANGLE_TO_RAD); }

// The double result is rounded to float before the single-precision scale.
int32_t ToUnits(double radians) { return xwmath::TruncToInt32(static_cast<float>(radians) * KA_RAD_TO_ANGLE); }

float F(double d) { return static_cast<float>(d); }

double Asinh(double x) { return std::log(x + std::sqrt(x * x + 1.0)); }
double Acosh(double x) { return std::log(x + std::sqrt(x * x - 1.0)); }
double Acoth(double x) { return 0.5 * std::log((x + 1.0) / (x - 1.0)); }

}  // namespace

int32_t KaMathRadToAng(float radians) { return xwmath::TruncToInt32(radians * KA_RAD_TO_ANGLE); }
int32_t KaMathDegToAng(float degrees) { return xwmath::TruncToInt32(degrees * KA_DEG_TO_ANGLE); }
float KaMathAngToRad(int32_t units) { return static_cast<float>(units) * KA_ANGLE_TO_RAD; }

float KaMathSinAng(int32_t units) { return F(std::sin(Rad(units))); }
float KaMathCosAng(int32_t units) { return F(std::cos(Rad(units))); }
float KaMathTanAng(int32_t units) { return F(std::tan(Rad(units))); }

void KaMathSinCosAng(float* outSin, float* outCos, int32_t units) {
    *outSin = KaMathSinAng(units);
    *outCos = KaMathCosAng(units);
}

float KaMathCotAng(int32_t units) { return F(std::cos(Rad(units)) / std::sin(Rad(units))); }
float KaMathSecAng(int32_t units) { return F(1.0 / std::cos(Rad(units))); }
float KaMathCscAng(int32_t units) { return F(1.0 / std::sin(Rad(units))); }
float KaMathSin(float r) { return F(std::sin(double{r})); }
float KaMathCos(float r) { return F(std::cos(double{r})); }
float KaMathTan(float r) { return F(std::tan(double{r})); }
float KaMathCot(float r) { return F(std::cos(double{r}) / std::sin(double{r})); }
float KaMathSec(float r) { return F(1.0 / std::cos(double{r})); }
float KaMathCsc(float r) { return F(1.0 / std::sin(double{r})); }

int32_t KaMathAsinAng(float x) { return ToUnits(std::asin(double{x})); }
int32_t KaMathAcosAng(float x) { return ToUnits(std::acos(double{x})); }
int32_t KaMathAtanAng(float x) { return ToUnits(std::atan(double{x})); }
int32_t KaMathAtan2Ang(float y, float x) { return ToUnits(std::atan2(double{y}, double{x})); }
int32_t KaMathAcotAng(float x) { return ToUnits(std::atan(1.0 / x)); }
int32_t KaMathAsecAng(float x) { return ToUnits(std::acos(1.0 / x)); }
int32_t KaMathAcscAng(float x) { return ToUnits(std::asin(1.0 / x)); }
float KaMathAsin(float x) { return F(std::asin(double{x})); }
float KaMathAcos(float x) { return F(std::acos(double{x})); }
float KaMathAtan(float x) { return F(std::atan(double{x})); }
float KaMathAtan2(float y, float x) { return F(std::atan2(double{y}, double{x})); }
float KaMathAcot(float x) { return F(std::atan(1.0 / x)); }
float KaMathAsec(float x) { return F(std::acos(1.0 / x)); }
float KaMathAcsc(float x) { return F(std::asin(1.0 / x)); }

float KaMathSinhAng(int32_t units) { return F(std::sinh(Rad(units))); }
float KaMathCoshAng(int32_t units) { return F(std::cosh(Rad(units))); }
float KaMathTanhAng(int32_t units) { return F(std::tanh(Rad(units))); }
float KaMathCschAng(int32_t units) { return F(1.0 / std::sinh(Rad(units))); }
float KaMathSechAng(int32_t units) { return F(1.0 / std::cosh(Rad(units))); }
float KaMathCothAng(int32_t units) { return F(1.0 / std::tanh(Rad(units))); }
float KaMathSinh(float x) { return F(std::sinh(double{x})); }
float KaMathCosh(float x) { return F(std::cosh(double{x})); }
float KaMathTanh(float x) { return F(std::tanh(double{x})); }
float KaMathCsch(float x) { return F(1.0 / std::sinh(double{x})); }
float KaMathSech(float x) { return F(1.0 / std::cosh(double{x})); }
float KaMathCoth(float x) { return F(1.0 / std::tanh(double{x})); }

float KaMathAsinh(float x) { return F(Asinh(x)); }
float KaMathAcosh(float x) { return F(Acosh(x)); }
float KaMathAcoth(float x) { return F(Acoth(x)); }
int32_t KaMathAsinhAng(float x) { return ToUnits(Asinh(x)); }
int32_t KaMathAcoshAng(float x) { return ToUnits(Acosh(x)); }
int32_t KaMathAcothAng(float x) { return ToUnits(Acoth(x)); }

float KaMathExp(float x) { return F(std::exp(double{x})); }
float KaMathLog(float x) { return F(std::log(double{x})); }
float KaMathLog10(float x) { return F(std::log10(double{x})); }
float KaMathLog2(float x) { return F(std::log(double{x}) / std::log(2.0)); }
float KaMathPow(float x, float y) { return F(std::pow(double{x}, double{y})); }
float KaMathFmod(float x, float y) { return F(std::fmod(double{x}, double{y})); }
float KaMathSqrt(float x) { return F(std::sqrt(double{x})); }
float KaMathInvSqrt(float x) { return F(1.0 / std::sqrt(double{x})); }
float KaMathHypot(float x, float y) { return F(std::hypot(double{x}, double{y})); }
float KaMathHypot(float x, float y, float z) { return F(std::sqrt(double{x} * x + double{y} * y + double{z} * z)); }

float KaMathAbs(float x) { return std::fabs(x); }
float KaMathFloor(float x) { return std::floor(x); }
float KaMathCeil(float x) { return std::ceil(x); }
float KaMathTrunc(float x) { return x < 0.0f ? -std::floor(-x) : std::floor(x); }
float KaMathRoundAway(float x) { return x < 0.0f ? -std::ceil(-x) : std::ceil(x); }
float KaMathFrac(float x) { return x - (x < 0.0f ? std::ceil(x) : std::floor(x)); }
float KaMathIntToFloat(int32_t i) { return static_cast<float>(i); }
