// The documented initial values of the Direct3D 9 device state.
#pragma once

#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

// The value a fresh device holds for a render state (floats as their bit patterns). ZENABLE
// depends on whether the device was created with an automatic depth-stencil surface; values
// with no documented state answer 0.
DWORD DefaultRenderState(DWORD state, bool autoDepthStencil);

// Default of a sampler state type 1..13 (0 outside that range).
DWORD DefaultSamplerState(DWORD type);

// Default of a texture-stage state of the given stage (0 outside the known types).
DWORD DefaultTextureStageState(DWORD stage, DWORD type);

// Bit pattern of a float state value.
DWORD FloatBits(float value);
float BitsFloat(DWORD bits);

// The capabilities the stand-in reports: vertex shader 3.0, pixel shader 3.0, 8 textures.
D3DCAPS9 DefaultCaps();

}  // namespace d3d9
