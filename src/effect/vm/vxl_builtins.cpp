/*
 * Supplies the built-in functions that scripts can call, as a table of records pairing a function
 * code with a handler. Each handler reads its arguments from the instance it is given and leaves
 * its answer there with SetResult, so handlers keep no state of their own. The parameter functions
 * work on the table of the instance's owning kernel, which scripts on the same kernel share.
 * Angles are degrees on the script side and are converted to and from integer units with 65536 to
 * the turn.
 */
#include "effect/vm/vxl_builtins.h"

#include <cmath>

#include "effect/core/qmx_clock.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/vm/vxl_kernel.h"

namespace {

constexpr float kDegreesToAngle = 182.04445f;
// Exactly 360 / 65536, the way back from angle units to degrees.
constexpr float kAngleToDegrees = 0.0054931640625f;

// Only a pointer to this table is handed out, without a length, so the closing
// VXL_FUNCTION_TABLE_END record marks its end and new records belong before it.
VxlFunctionRecord g_BuiltinTable[] = {
    {VXL_FN_SCRIPT_END, 0, 1, VxlInstDefault::VxlScriptEnd, "VxlScriptEnd", nullptr},
    {VXL_FN_RANDOM_I, 0, 1, VxlInstDefault::VxlRandomI, "VxlRandomI", nullptr},
    {VXL_FN_RANDOM_F, 0, 1, VxlInstDefault::VxlRandomF, "VxlRandomF", nullptr},
    {VXL_FN_SET_CONST_RANDOM, 0, 1, VxlInstDefault::VxlSetConstRandom, "VxlSetConstRandom", nullptr},
    {VXL_FN_RESET_CONST_RANDOM, 0, 0, VxlInstDefault::VxlResetConstRandom, "VxlResetConstRandom", nullptr},
    {VXL_FN_PARAM_INIT, 0, 1, VxlInstDefault::VxlParamInit, "VxlParamInit", nullptr},
    {VXL_FN_PARAM_SET, 0, 2, VxlInstDefault::VxlParamSet, "VxlParamSet", nullptr},
    {VXL_FN_PARAM_GET_S32, 0, 2, VxlInstDefault::VxlParamGetS32, "VxlParamGetS32", nullptr},
    {VXL_FN_PARAM_GET_F32, 0, 2, VxlInstDefault::VxlParamGetF32, "VxlParamGetF32", nullptr},
    {VXL_FN_PARAM_GET_STR, 0, 2, VxlInstDefault::VxlParamGetStr, "VxlParamGetStr", nullptr},
    {VXL_FN_ABS, 0, 1, VxlInstDefault::VxlAbs, "VxlAbs", nullptr},
    {VXL_FN_SIN, 0, 1, VxlInstDefault::VxlSin, "VxlSin", nullptr},
    {VXL_FN_COS, 0, 1, VxlInstDefault::VxlCos, "VxlCos", nullptr},
    {VXL_FN_TAN, 0, 1, VxlInstDefault::VxlTan, "VxlTan", nullptr},
    {VXL_FN_ARC_COS, 0, 1, VxlInstDefault::VxlArcCos, "VxlArcCos", nullptr},
    {VXL_FN_SQRT, 0, 1, VxlInstDefault::VxlSqrt, "VxlSqrt", nullptr},
    {VXL_FN_POW, 0, 2, VxlInstDefault::VxlPow, "VxlPow", nullptr},
    {VXL_FN_MOD, 0, 2, VxlInstDefault::VxlMod, "VxlMod", nullptr},
    {VXL_FN_FLOOR, 0, 1, VxlInstDefault::VxlFloor, "VxlFloor", nullptr},
    {VXL_FN_FRACTION, 0, 1, VxlInstDefault::VxlFraction, "VxlFraction", nullptr},
    {VXL_FN_MIN, 0, 2, VxlInstDefault::VxlMin, "VxlMin", nullptr},
    {VXL_FN_MAX, 0, 2, VxlInstDefault::VxlMax, "VxlMax", nullptr},
    {VXL_FN_CAST_S32, 0, 1, VxlInstDefault::VxlCastS32, "VxlCastS32", nullptr},
    {VXL_FN_CAST_F32, 0, 1, VxlInstDefault::VxlCastF32, "VxlCastF32", nullptr},
    {VXL_FN_GET_TIMER, 0, 0, VxlInstDefault::VxlGetTimer, "VxlGetTimer", nullptr},
    {VXL_FUNCTION_TABLE_END, 0, 0, nullptr, nullptr, nullptr},
};

void ResultInt(VxlInstBase& inst, int32_t value) {
    inst.SetResult(QmVariant(value));
}

void ResultFloat(VxlInstBase& inst, float value) {
    inst.SetResult(QmVariant(value));
}

float FloatArg(VxlInstBase& inst, int32_t i) {
    return inst.Arg(i).GetFloat();
}

}  // namespace

// Above 360 degrees the whole turns are taken off first, using an integer division: 450 / 360
// gives 1, leaving 90 degrees, which becomes 16384. Exactly 360 is not reduced and gives 65536,
// and negative angles are multiplied as they are. The fraction of a unit is cut toward zero.
int32_t VxlDegreesToAngle(float degrees) {
    if (degrees > 360.0f) degrees -= 360.0f * static_cast<float>(qmx::TruncateToInt32(degrees) / 360);
    return qmx::TruncateToInt32(degrees * kDegreesToAngle);
}

VxlFunctionRecord* VxlDispatchDefault::GetFunctionTable() {
    return g_BuiltinTable;
}

// The instance keeps working on its owner's parameters, so none is made without an owner.
VxlInstBase* VxlDispatchDefault::CreateInstance(VxlKernel* owner) {
    if (owner == nullptr) return nullptr;
    return new VxlInstDefault(owner);
}

// Asking for the end does not leave this handler, so the call still sets a result like the others.
void VxlInstDefault::VxlScriptEnd(VxlInstBase& inst) {
    inst.RequestEnd();
    ResultInt(inst, 0);
}

void VxlInstDefault::VxlRandomI(VxlInstBase& inst) {
    // A limit of 0 is raised to 1, so QmxRandInt is never asked for an empty range.
    uint32_t max = inst.Arg(0).GetUnsigned();
    // 0xFFFFFFFF is served by QmxRandInt itself: it reduces in 64 bits, giving the raw 31-bit word.
    ResultInt(inst, QmxRandInt(max == 0 ? 1 : max));
}

void VxlInstDefault::VxlRandomF(VxlInstBase& inst) {
    ResultFloat(inst, QmxRandFloat(FloatArg(inst, 0)));
}

// The seed defaults to 0 when the script gives none. Seeding goes through a global call and not
// through the instance, so it is not confined to the calling script.
void VxlInstDefault::VxlSetConstRandom(VxlInstBase& inst) {
    QmxSeedRandom(inst.ArgOr(0, QmVariant(0)).GetUnsigned());
    ResultInt(inst, 1);
}

void VxlInstDefault::VxlResetConstRandom(VxlInstBase& inst) {
    QmxRandomize();
    ResultInt(inst, 1);
}

void VxlInstDefault::VxlParamInit(VxlInstBase& inst) {
    // Every call rebuilds the whole table (up to 65535 entries).
    const int32_t count = inst.Arg(0).GetInt();
    // The work is charged before the rebuild and grows with the requested count, so a large table
    // costs the script more than a small one.
    inst.ChargeWork(static_cast<uint16_t>(count));
    inst.GetOwner()->SetParamCount(count);
    ResultInt(inst, 0);
}

void VxlInstDefault::VxlParamSet(VxlInstBase& inst) {
    inst.GetOwner()->SetParam(inst.Arg(0).GetInt(), inst.Arg(1));
    ResultInt(inst, 0);
}

// An index for which the kernel has no parameter yields the second argument, or -1 when the script
// leaves that out; the script cannot tell this from a stored -1.
void VxlInstDefault::VxlParamGetS32(VxlInstBase& inst) {
    QmVariant& fallback = inst.ArgOr(1, QmVariant(-1));
    QmVariant* param = inst.GetOwner()->GetParam(inst.Arg(0).GetInt());
    ResultInt(inst, param != nullptr ? param->GetInt() : fallback.GetInt());
}

void VxlInstDefault::VxlParamGetF32(VxlInstBase& inst) {
    QmVariant& fallback = inst.ArgOr(1, QmVariant(-1.0f));
    QmVariant* param = inst.GetOwner()->GetParam(inst.Arg(0).GetInt());
    ResultFloat(inst, param != nullptr ? param->GetFloat() : fallback.GetFloat());
}

void VxlInstDefault::VxlParamGetStr(VxlInstBase& inst) {
    QmVariant* param = inst.GetOwner()->GetParam(inst.Arg(0).GetInt());
    // A missing parameter gives the integer 0, not an empty string, and this function takes no
    // fallback from the script.
    if (param == nullptr) return ResultInt(inst, 0);
    inst.SetResult(QmVariant(param->GetString()));
}

// The result is a float whatever the argument's type, so integers beyond 2^24 in size can lose
// their low digits.
void VxlInstDefault::VxlAbs(VxlInstBase& inst) {
    ResultFloat(inst, std::fabs(FloatArg(inst, 0)));
}

void VxlInstDefault::VxlSin(VxlInstBase& inst) {
    ResultFloat(inst, QmxSinAngle(VxlDegreesToAngle(FloatArg(inst, 0))));
}

void VxlInstDefault::VxlCos(VxlInstBase& inst) {
    ResultFloat(inst, QmxCosAngle(VxlDegreesToAngle(FloatArg(inst, 0))));
}

void VxlInstDefault::VxlTan(VxlInstBase& inst) {
    ResultFloat(inst, QmxTanAngle(VxlDegreesToAngle(FloatArg(inst, 0))));
}

// The angle comes back in integer units and is scaled to degrees: 16384 gives 90. Results
// therefore move in steps of about 0.0055 degrees.
void VxlInstDefault::VxlArcCos(VxlInstBase& inst) {
    ResultFloat(inst, static_cast<float>(QmxAcosAngle(FloatArg(inst, 0))) * kAngleToDegrees);
}

void VxlInstDefault::VxlSqrt(VxlInstBase& inst) {
    ResultFloat(inst, QmxSqrtf(FloatArg(inst, 0)));
}

void VxlInstDefault::VxlPow(VxlInstBase& inst) {
    ResultFloat(inst, QmxPow(FloatArg(inst, 0), FloatArg(inst, 1)));
}

void VxlInstDefault::VxlMod(VxlInstBase& inst) {
    ResultFloat(inst, QmxFmod(FloatArg(inst, 0), FloatArg(inst, 1)));
}

void VxlInstDefault::VxlFloor(VxlInstBase& inst) {
    ResultFloat(inst, QmxFloor(FloatArg(inst, 0)));
}

void VxlInstDefault::VxlFraction(VxlInstBase& inst) {
    ResultFloat(inst, QmxFrac(FloatArg(inst, 0)));
}

// A comparison with NaN is false, so if either argument is NaN the second one is returned; VxlMax
// behaves the same way.
void VxlInstDefault::VxlMin(VxlInstBase& inst) {
    float a = FloatArg(inst, 0), b = FloatArg(inst, 1);
    ResultFloat(inst, b > a ? a : b);
}

void VxlInstDefault::VxlMax(VxlInstBase& inst) {
    float a = FloatArg(inst, 0), b = FloatArg(inst, 1);
    ResultFloat(inst, a > b ? a : b);
}

void VxlInstDefault::VxlCastS32(VxlInstBase& inst) {
    ResultInt(inst, inst.Arg(0).GetInt());
}

void VxlInstDefault::VxlCastF32(VxlInstBase& inst) {
    ResultFloat(inst, inst.Arg(0).GetFloat());
}

void VxlInstDefault::VxlGetTimer(VxlInstBase& inst) {
    inst.SetResult(QmVariant(static_cast<uint32_t>(QmxGetMicroseconds())));
}
