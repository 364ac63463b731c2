// The fog block: the configured fog, the effective fog the standard shader's uniforms receive
// (fog switched off per material puts it beyond the far culling distance), and the master switch.
#pragma once

#include <cstdint>

int32_t xwSetFogEnable(int32_t on);
int32_t xwGetFogEnable();
int32_t xwIsFogEnabled();

// Copies the configured colour into the effective fog; on: the configured density, range and
// scale too; off: start at the far culling distance, end one beyond, density 0, scale 1.
int32_t xwSetFogActive(int32_t on);
int32_t xwGetFogActive();

void xwSetFogColor(float r, float g, float b);  // alpha unchanged
void xwSetFogDensity(float density);
void xwSetFogDensity2(float density);
void xwSetFogDensity3(float density);
// Scale := 1 / (end - start).
void xwSetFogRange(float start, float end);
void xwSetFogRange2(float start, float end);

// Effective values.
const float* xwGetFogColor();  // RGBA
float xwGetFogDensity();
float xwGetFogStart();
float xwGetFogEnd();
float xwGetFogScale();

// Back to the start-up values (tests).
void xwResetFog();
