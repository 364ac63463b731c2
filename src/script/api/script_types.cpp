#include "script/api/script_types.h"

#include <cmath>
#include <limits>

int32_t ScriptNumberToInt(double value) {
    // Both bounds exclusive: every double strictly between them truncates into range. NaN fails
    // both comparisons.
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return std::numeric_limits<int32_t>::min();
}

uint32_t ScriptNumberToUInt(double value) {
    if (value >= -0x1p63 && value < 0x1p63) {
        return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
    }
    return 0;
}

float ScriptNumberToFloat(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    // Halfway between FLT_MAX and 2^128: from here on the nearest single is an infinity (the tie
    // goes to the even neighbour, which is 2^128). Below it but above FLT_MAX rounds to FLT_MAX.
    constexpr double kScriptFloatOverflow = 0x1.ffffffp127;
    constexpr float kScriptFloatMax = std::numeric_limits<float>::max();
    if (value >= kScriptFloatOverflow) return std::numeric_limits<float>::infinity();
    if (value <= -kScriptFloatOverflow) return -std::numeric_limits<float>::infinity();
    if (value > kScriptFloatMax) return kScriptFloatMax;
    if (value < -kScriptFloatMax) return -kScriptFloatMax;
    return static_cast<float>(value);
}
