// Device resources of the immediate primitives: the twelve vertex declarations and the three 2D
// pixel shaders, made at device init and released with the device.
//
// Declarations (stream 0): 0 POSITIONT+COLOR (20 bytes), 1 POSITIONT+COLOR+TEX0 (28),
// 2 POSITION (12), 3 +COLOR (16), 4 +COLOR+TEX0 (24), 5 POSITION+NORMAL (24), 6 +TEX0 (32),
// 7 POSITION+TEX0 (20), 8 +TEX1 (28), 9 POSITION+COLOR+TEX0+TEX1 (32),
// 10 POSITION+NORMAL+TEX0+TEX1 (40), 11 POSITION+NORMAL+COLOR+TEX0 (36).
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9_device.h"

inline constexpr int32_t kXwPrimDeclarationCount = 12;

enum XwPrim2DShader : int32_t { kXwPrim2DColor = 0, kXwPrim2DTexMul = 1, kXwPrim2DTexRep = 2 };

// At device init: 0, -1 when creating a declaration failed, -2 when compiling a pixel shader
// failed, -3 when creating one failed.
int32_t xwPrimCreateResources();
// At device release.
void xwPrimReleaseResources();

// Null outside 0..11 or before init.
IDirect3DVertexDeclaration9* xwPrimGetDeclaration(int32_t index);
IDirect3DPixelShader9* xwPrimGetPixelShader(XwPrim2DShader shader);
// The GLSL text of the 2D shaders (entries Prim2DVS, Prim2DTexVS, Prim2DPS, Prim2DTexMulPS,
// Prim2DTexRepPS; sampler s_Tex).
const char* xwPrimGetShaderSource();
