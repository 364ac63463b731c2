// The compositor's script entry points (the Lua bindings call these with their arguments
// converted: ids truncated to int, numbers as given). Each does nothing while the stage-script
// checker runs.
#pragma once

#include <cstdint>

void CompositorEnable(int32_t type);
void CompositorDisable(int32_t type);
// The number travels as the bit pattern of a float.
void CompositorSetConstant(int32_t type, const char* name, double value);
// Nothing without the compositor, the technique, or a first pass of the technique's class.
void RadialBlurSetParam(float centerX, float centerY, float sampleDist, float sampleStrength);
void SepiaSetParam(float intensity, float depth, float rate);

inline void RadialBlur_SetParam(float centerX, float centerY, float sampleDist, float sampleStrength) {
    RadialBlurSetParam(centerX, centerY, sampleDist, sampleStrength);
}
inline void Sepia_SetParam(float intensity, float depth, float rate) { SepiaSetParam(intensity, depth, rate); }
