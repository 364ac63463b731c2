/*
 * Creates, owns and hands out the vertex declarations and 2D pixel shaders that the immediate
 * primitives bind. Creation first releases any earlier set, then builds the declarations from a
 * constant table and compiles three entries of one HLSL text. The getters lend pointers out of two
 * global arrays, which are null until creation and again after release.
 */
#include "xw/prim/xw_prim_resources.h"

#include <cstring>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_shader.h"
#include "xw/device/xw_device.h"

namespace {

// The vertex entries are pass-through (w = 1) for completeness; the 2D path draws pre-transformed
// vertices with no vertex shader bound.
const char* const kPrim2DSource = R"(// Immediate 2D primitives.
sampler2D s_Tex : register(s0);

struct VS_INPUT {
    float4 Position : POSITION;
    float4 Color : COLOR0;
    float2 TexCoord : TEXCOORD0;
};

struct VS_OUTPUT {
    float4 Position : POSITION;
    float4 Color : COLOR0;
    float4 TexCoord : TEXCOORD0;
};

VS_OUTPUT Prim2DVS(VS_INPUT input) {
    VS_OUTPUT output = (VS_OUTPUT)0;
    output.Position = float4(input.Position.xyz, 1.0);
    output.Color = input.Color;
    return output;
}

VS_OUTPUT Prim2DTexVS(VS_INPUT input) {
    VS_OUTPUT output;
    output.Position = float4(input.Position.xyz, 1.0);
    output.Color = input.Color;
    output.TexCoord = float4(input.TexCoord, 0.0, 1.0);
    return output;
}

float4 Prim2DPS(float4 color : COLOR0) : COLOR0 {
    return color;
}

float4 Prim2DTexMulPS(float4 color : COLOR0, float4 uv : TEXCOORD0) : COLOR0 {
    return tex2D(s_Tex, uv.xy) * color;
}

float4 Prim2DTexRepPS(float4 uv : TEXCOORD0) : COLOR0 {
    return tex2D(s_Tex, uv.xy);
}
)";

// The order must follow XwPrim2DShader, because its values index both this list and the created
// shaders.
constexpr const char* kPixelEntries[3] = {"Prim2DPS", "Prim2DTexMulPS", "Prim2DTexRepPS"};

// Each non-null entry holds one reference, given back only by xwPrimReleaseResources.
IDirect3DVertexDeclaration9* g_Declarations[kXwPrimDeclarationCount] = {};
IDirect3DPixelShader9* g_PixelShaders[3] = {};

// Builds an element of stream 0, the only stream that DrawPiece binds.
constexpr D3DVERTEXELEMENT9 Element(WORD offset, BYTE type, BYTE usage, BYTE index = 0) {
    return {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
}

constexpr D3DVERTEXELEMENT9 kEnd = D3DDECL_END();
constexpr BYTE F2 = D3DDECLTYPE_FLOAT2, F3 = D3DDECLTYPE_FLOAT3, F4 = D3DDECLTYPE_FLOAT4,
               C = D3DDECLTYPE_D3DCOLOR;
constexpr BYTE POS = D3DDECLUSAGE_POSITION, POST = D3DDECLUSAGE_POSITIONT, NRM = D3DDECLUSAGE_NORMAL,
               COL = D3DDECLUSAGE_COLOR, TEX = D3DDECLUSAGE_TEXCOORD;

// The row number is the declaration index used by callers, so rows must not be reordered. Offsets
// are running sums of the element sizes: in row 11 the position takes 12 bytes, the normal 12 and
// the colour 4, which puts the uv at 28 and the end at 36. A row has room for four elements and
// the end marker; Direct3D stops reading at the marker, so the zeroed rest of shorter rows does
// not matter.
const D3DVERTEXELEMENT9 kDeclarations[kXwPrimDeclarationCount][5] = {
    {Element(0, F4, POST), Element(16, C, COL), kEnd},
    {Element(0, F4, POST), Element(16, C, COL), Element(20, F2, TEX), kEnd},
    {Element(0, F3, POS), kEnd},
    {Element(0, F3, POS), Element(12, C, COL), kEnd},
    {Element(0, F3, POS), Element(12, C, COL), Element(16, F2, TEX), kEnd},
    {Element(0, F3, POS), Element(12, F3, NRM), kEnd},
    {Element(0, F3, POS), Element(12, F3, NRM), Element(24, F2, TEX), kEnd},
    {Element(0, F3, POS), Element(12, F2, TEX), kEnd},
    {Element(0, F3, POS), Element(12, F2, TEX), Element(20, F2, TEX, 1), kEnd},
    {Element(0, F3, POS), Element(12, C, COL), Element(16, F2, TEX), Element(24, F2, TEX, 1), kEnd},
    {Element(0, F3, POS), Element(12, F3, NRM), Element(24, F2, TEX), Element(32, F2, TEX, 1), kEnd},
    {Element(0, F3, POS), Element(12, F3, NRM), Element(24, C, COL), Element(28, F2, TEX), kEnd},
};

}  // namespace

// Stops at the first failure. What was made before it stays in the arrays until the next release
// or create call, and the entries not reached stay null.
int32_t xwPrimCreateResources() {
    // A second init (a new device) replaces what the first made.
    xwPrimReleaseResources();
    // The old objects are released before the device is checked, so a call without a device still
    // leaves the arrays empty.
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return -1;
    for (int32_t i = 0; i < kXwPrimDeclarationCount; ++i) {
        if (device->CreateVertexDeclaration(kDeclarations[i], &g_Declarations[i]) < 0) {
            VoPrintError("xwPrimCreateResources: vertex declaration %d failed\n", i);
            return -1;
        }
    }
    for (int32_t i = 0; i < 3; ++i) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        // The text is compiled once per entry point with the pixel shader profile the device layer
        // names. The two vertex entries in it are not compiled here.
        const HRESULT hr =
            D3DXCompileShader(kPrim2DSource, static_cast<UINT>(std::strlen(kPrim2DSource)), nullptr, nullptr,
                              kPixelEntries[i], xwGetPixelShaderProfile(), 0, &code, &errors, nullptr);
        if (hr < 0) {
            // The compiler may fail without giving a message buffer, so an empty text is printed
            // then.
            VoPrintError("xwPrimCreateResources: %s: %s\n", kPixelEntries[i],
                         errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
            if (errors != nullptr) errors->Release();
            return -2;
        }
        // A successful compile can still return a buffer with warnings, which has to be released
        // too.
        if (errors != nullptr) errors->Release();
        const HRESULT created = device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()),
                                                          &g_PixelShaders[i]);
        // The device keeps its own copy of the bytecode, so the buffer can go before the result is
        // checked, and neither outcome leaks it.
        code->Release();
        if (created < 0) return -3;
    }
    return 0;
}

// Nulling every entry makes a repeated call harmless and lets the getters report that nothing is
// there.
void xwPrimReleaseResources() {
    for (IDirect3DVertexDeclaration9*& d : g_Declarations) {
        if (d != nullptr) d->Release();
        d = nullptr;
    }
    for (IDirect3DPixelShader9*& s : g_PixelShaders) {
        if (s != nullptr) s->Release();
        s = nullptr;
    }
}

// Lends the pointer without adding a reference: callers must not release it, nor keep it past the
// next release or create call.
IDirect3DVertexDeclaration9* xwPrimGetDeclaration(int32_t index) {
    return index >= 0 && index < kXwPrimDeclarationCount ? g_Declarations[index] : nullptr;
}

// The same lending rule holds here, and a value outside the enum gives null.
IDirect3DPixelShader9* xwPrimGetPixelShader(XwPrim2DShader shader) {
    return shader >= 0 && shader < 3 ? g_PixelShaders[shader] : nullptr;
}

const char* xwPrimGetShaderSource() {
    return kPrim2DSource;
}
