// Sine and cosine of library angles (65536 units per turn) from the quarter-wave table, with
// linear interpolation over the low four bits.
#pragma once

#include <cstdint>

void xwSinCos(int32_t angle, float* outSin, float* outCos);
float xwSin(int32_t angle);
float xwCos(int32_t angle);
