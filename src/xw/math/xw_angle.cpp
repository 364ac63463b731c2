#include "xw/math/xw_angle.h"

#include "xw/math/xw_sin_table.h"

namespace {

// Interpolation fractions i / 16, as the library tabulates them.
constexpr float kFractions[16] = {0.0f / 16, 1.0f / 16, 2.0f / 16,  3.0f / 16,  4.0f / 16,  5.0f / 16,
                                  6.0f / 16, 7.0f / 16, 8.0f / 16,  9.0f / 16,  10.0f / 16, 11.0f / 16,
                                  12.0f / 16, 13.0f / 16, 14.0f / 16, 15.0f / 16};

}  // namespace

void xwSinCos(int32_t angle, float* outSin, float* outCos) {
    const float* t = g_xwSinTable;
    int32_t i = (angle >> 4) & 1023;
    int32_t f = angle & 15;
    float s = t[i];
    float c = t[1024 - i];
    if (f != 0) {
        s += (t[i + 1] - s) * kFractions[f];
        c += (t[1023 - i] - c) * kFractions[f];
    }
    switch ((angle >> 14) & 3) {
        case 0:
            *outSin = s, *outCos = c;
            break;
        case 1:
            *outSin = c, *outCos = -s;
            break;
        case 2:
            *outSin = -s, *outCos = -c;
            break;
        default:
            *outSin = -c, *outCos = s;
            break;
    }
}

float xwSin(int32_t angle) {
    const float* t = g_xwSinTable;
    int32_t i = (angle >> 4) & 1023;
    int32_t f = angle & 15;
    float x;
    if ((angle & 0x4000) == 0) {
        x = t[i];
        if (f != 0) x += (t[i + 1] - x) * kFractions[f];
    } else {
        x = t[1024 - i];
        if (f != 0) x += (t[1023 - i] - x) * kFractions[f];
    }
    return (angle & 0x8000) ? -x : x;
}

float xwCos(int32_t angle) {
    return xwSin(static_cast<int32_t>(static_cast<uint32_t>(angle) + 16384u));
}
