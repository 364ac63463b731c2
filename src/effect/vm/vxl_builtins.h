// The built-in native functions every kernel serves (ids 0x1000-0x1018): script end, random
// numbers, kernel parameters, and float and angle maths.
#pragma once

#include <cstdint>

#include "effect/vm/vxl_dispatch.h"

// Consecutive ids suit VxlDispatchBucket, which for this block adds 16 and takes the remainder by
// 17, so neighbours land in different buckets. 0x1000 gives 4112 % 17 = 15, 0x1001 gives 16 and
// 0x1002 gives 0; 0x1011 is the first id to return to bucket 15.
inline constexpr uint16_t VXL_FN_SCRIPT_END = 0x1000;
inline constexpr uint16_t VXL_FN_RANDOM_I = 0x1001;
inline constexpr uint16_t VXL_FN_RANDOM_F = 0x1002;
inline constexpr uint16_t VXL_FN_SET_CONST_RANDOM = 0x1003;
inline constexpr uint16_t VXL_FN_RESET_CONST_RANDOM = 0x1004;
inline constexpr uint16_t VXL_FN_PARAM_INIT = 0x1005;
inline constexpr uint16_t VXL_FN_PARAM_SET = 0x1006;
inline constexpr uint16_t VXL_FN_PARAM_GET_S32 = 0x1007;
inline constexpr uint16_t VXL_FN_PARAM_GET_F32 = 0x1008;
inline constexpr uint16_t VXL_FN_PARAM_GET_STR = 0x1009;
inline constexpr uint16_t VXL_FN_ABS = 0x100a;
inline constexpr uint16_t VXL_FN_SIN = 0x100b;
inline constexpr uint16_t VXL_FN_COS = 0x100c;
inline constexpr uint16_t VXL_FN_TAN = 0x100d;
inline constexpr uint16_t VXL_FN_ARC_COS = 0x100e;
inline constexpr uint16_t VXL_FN_SQRT = 0x100f;
inline constexpr uint16_t VXL_FN_POW = 0x1010;
inline constexpr uint16_t VXL_FN_MOD = 0x1011;
inline constexpr uint16_t VXL_FN_FLOOR = 0x1012;
inline constexpr uint16_t VXL_FN_FRACTION = 0x1013;
inline constexpr uint16_t VXL_FN_MIN = 0x1014;
inline constexpr uint16_t VXL_FN_MAX = 0x1015;
inline constexpr uint16_t VXL_FN_CAST_S32 = 0x1016;
inline constexpr uint16_t VXL_FN_CAST_F32 = 0x1017;
inline constexpr uint16_t VXL_FN_GET_TIMER = 0x1018;

// The handlers are static so that they fit VxlNativeFunction and can stand in a VxlFunctionRecord.
// With no this pointer, a handler reaches the arguments, the result and the owning kernel through
// the inst it is given.
class VxlInstDefault : public VxlInstBase {
public:
    explicit VxlInstDefault(VxlKernel* owner) : VxlInstBase(owner) {}

    static void VxlScriptEnd(VxlInstBase& inst);
    static void VxlRandomI(VxlInstBase& inst);
    static void VxlRandomF(VxlInstBase& inst);
    static void VxlSetConstRandom(VxlInstBase& inst);
    static void VxlResetConstRandom(VxlInstBase& inst);
    static void VxlParamInit(VxlInstBase& inst);
    static void VxlParamSet(VxlInstBase& inst);
    static void VxlParamGetS32(VxlInstBase& inst);
    static void VxlParamGetF32(VxlInstBase& inst);
    static void VxlParamGetStr(VxlInstBase& inst);
    static void VxlAbs(VxlInstBase& inst);
    static void VxlSin(VxlInstBase& inst);
    static void VxlCos(VxlInstBase& inst);
    static void VxlTan(VxlInstBase& inst);
    static void VxlArcCos(VxlInstBase& inst);
    static void VxlSqrt(VxlInstBase& inst);
    static void VxlPow(VxlInstBase& inst);
    static void VxlMod(VxlInstBase& inst);
    static void VxlFloor(VxlInstBase& inst);
    static void VxlFraction(VxlInstBase& inst);
    static void VxlMin(VxlInstBase& inst);
    static void VxlMax(VxlInstBase& inst);
    static void VxlCastS32(VxlInstBase& inst);
    static void VxlCastF32(VxlInstBase& inst);
    static void VxlGetTimer(VxlInstBase& inst);
};

// The kernel's constructor registers one of these as an owned source, so the dispatch manager
// deletes it.
class VxlDispatchDefault : public VxlDispatchBase {
public:
    // AddDispatch writes the next links into the returned records, so the table must be writable,
    // outlive the registration and end with id VXL_FUNCTION_TABLE_END.
    VxlFunctionRecord* GetFunctionTable() override;
    // Called for each instruction made. The manager then binds the record and runs OnStart; a null
    // return makes the lookup return null too.
    VxlInstBase* CreateInstance(VxlKernel* owner) override;
};

// Degrees to 16-bit angle units: values above 360 first lose whole turns (quotient truncated).
int32_t VxlDegreesToAngle(float degrees);
