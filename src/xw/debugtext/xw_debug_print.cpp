/*
 * Queues characters on a cell grid and draws them all at once as textured quads over the picture.
 * xwInitDebugPrint must come first: it splits the caller's buffer into records and character codes
 * and creates the font, pixel shader, declaration and vertex memory in the one global Printer. The
 * print calls only append to the queue. xwDebugPrintFlush turns the queue into vertices, draws
 * them between xwDebugPrintBegin and xwDebugPrintEnd, and empties it. Position, cell size and
 * colour are fixed when a character is queued, so later setting changes affect only later
 * characters.
 */
#include "xw/debugtext/xw_debug_print.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_shader.h"
#include "xw/debugtext/xw_debug_font.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/mesh/xw_vertex_declaration.h"
#include "xw/texture/xw_texture_loader.h"

namespace {

const char* const kPrintSource = R"(// Debug text: font sample times vertex colour.
sampler2D s_Font : register(s0);
float4 PrintPS(float4 color : COLOR0, float4 uv : TEXCOORD0) : COLOR0 {
    return tex2D(s_Font, uv.xy) * color;
}
)";

constexpr uint32_t kVertexBytes = 28;
// Two separate triangles, six vertices, for each character.
constexpr uint32_t kCharVertexBytes = 6 * kVertexBytes;  // 168

// Must match the declaration built in xwInitDebugPrint: position at byte 0, colour at 16, texture
// coordinates at 20.
struct PrintVertex {
    float x, y, z, w;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(PrintVertex) == kVertexBytes);

struct StateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};
// The savedStates array is matched to this table by index, so both must keep the same length, as
// must the loops over them. The same goes for kSamplers and savedSamplers.
constexpr StateValue kStates[10] = {
    {D3DRS_ALPHABLENDENABLE, 1},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_ALPHATESTENABLE, 0},
    {D3DRS_ALPHAREF, 8},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
    {D3DRS_ZENABLE, 0},
    {D3DRS_STENCILENABLE, 0},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_CULLMODE, D3DCULL_CCW},
};
struct SamplerValue {
    D3DSAMPLERSTATETYPE type;
    DWORD value;
};
constexpr SamplerValue kSamplers[4] = {{D3DSAMP_MINFILTER, D3DTEXF_POINT},
                                       {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
                                       {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
                                       {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}};

// The records and codes point into the caller's buffer, while vertices is allocated here and freed
// by xwReleaseDebugPrint.
struct Printer {
    XwDebugChar* records = nullptr;
    uint8_t* codes = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    float cellWidth = 16.0f, cellHeight = 16.0f;
    uint32_t color = 0xffc0c0c0u;
    IDirect3DTexture9* font = nullptr;
    // Tells the built-in font, which is released here, from a font passed in, which is left to the
    // caller.
    bool ownsFont = false;
    IDirect3DPixelShader9* pixelShader = nullptr;
    IDirect3DVertexShader9* vertexShader = nullptr;  // none is made; released if one were set
    IDirect3DVertexDeclaration9* declaration = nullptr;
    uint8_t* vertices = nullptr;
    // Byte position in vertices where the next flush writes.
    uint32_t vertexOffset = 0;
    DWORD savedStates[10] = {};
    DWORD savedSamplers[4] = {};
};

Printer g_Printer;

template <typename T>
void ReleaseInto(T*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

}  // namespace

uint32_t xwGetDebugPrintBufferSize(int32_t count) {
    // Covers one record and one code byte per character; 100 characters need 2100 bytes.
    return static_cast<uint32_t>(count) * 21;
}

// Starts from a full release, so it can be called again with another buffer; on a bad argument the
// printer is left released. The buffer must stay valid until the next release or init. A font or
// shader that cannot be made is reported but does not fail the call: the result is the vertex
// memory, null only if that allocation failed or the arguments were refused.
void* xwInitDebugPrint(void* buffer, int32_t count, IDirect3DTexture9* font) {
    xwReleaseDebugPrint();
    Printer& p = g_Printer;
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr || buffer == nullptr || count <= 0) {
        VoPrintError("xwInitDebugPrint: no device or no buffer\n");
        return nullptr;
    }
    p.records = static_cast<XwDebugChar*>(buffer);
    // The codes follow after all records, not interleaved with them.
    p.codes = static_cast<uint8_t*>(buffer) + size_t(count) * sizeof(XwDebugChar);
    p.capacity = count;
    p.count = 0;
    p.cellWidth = p.cellHeight = 16.0f;
    p.color = 0xffc0c0c0u;
    if (font != nullptr) {
        p.font = font;
        p.ownsFont = false;
    } else {
        const std::vector<uint8_t>& tga = xwGetDebugFontTga();
        if (xwLoadTexture(tga.data(), static_cast<uint32_t>(tga.size()), 0, D3DPOOL_MANAGED, &p.font) < 0) {
            VoPrintError("xwInitDebugPrint: the built-in font could not be loaded\n");
        }
        p.ownsFont = p.font != nullptr;
    }
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    if (D3DXCompileShader(kPrintSource, static_cast<UINT>(std::strlen(kPrintSource)), nullptr, nullptr,
                          "PrintPS", xwGetPixelShaderProfile(), 0, &code, &errors, nullptr) >= 0) {
        device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &p.pixelShader);
        code->Release();
    } else {
        VoPrintError("xwInitDebugPrint: PrintPS: %s\n",
                     errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    }
    if (errors != nullptr) errors->Release();
    // POSITIONT marks the positions as already in screen space, so Direct3D applies no vertex
    // transform and no vertex shader is needed.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    device->CreateVertexDeclaration(elements, &p.declaration);
    p.vertices = static_cast<uint8_t*>(std::malloc(size_t(count) * kCharVertexBytes));
    p.vertexOffset = 0;
    return p.vertices;
}

void xwReleaseDebugPrint() {
    Printer& p = g_Printer;
    std::free(p.vertices);
    p.vertices = nullptr;
    ReleaseInto(p.declaration);
    ReleaseInto(p.pixelShader);
    ReleaseInto(p.vertexShader);
    // A font that was passed in skips the release and only has its pointer cleared on the next
    // line.
    if (p.ownsFont) ReleaseInto(p.font);
    p.font = nullptr;
    p.ownsFont = false;
    p.records = nullptr;
    p.codes = nullptr;
    p.capacity = p.count = 0;
    // The state cache must not go on remembering a declaration that has just been released.
    xwForgetVertexDeclaration();
}

uint32_t xwSetDebugPrintColor(uint32_t rgba) {
    // Moves alpha from the lowest byte to the highest, from RGBA to the D3DCOLOR order: 0xff8040c0
    // becomes 0xc0ff8040.
    g_Printer.color = (rgba >> 8) | (rgba << 24);
    return g_Printer.color;
}

void xwSetDebugPrintCellSize(float width, float height) {
    g_Printer.cellWidth = width;
    g_Printer.cellHeight = height;
}

// Places one character by cell, so column 3 at width 16 starts at x = 48. A full queue drops the
// character and answers null; otherwise the result is the start of the code array, not the slot
// just written.
uint8_t* xwDebugPutChar(int32_t column, int32_t row, uint8_t code) {
    Printer& p = g_Printer;
    if (p.count >= p.capacity) return nullptr;
    p.records[p.count] = {float(column) * p.cellWidth, float(row) * p.cellHeight, p.cellWidth, p.cellHeight,
                          p.color};
    p.codes[p.count] = code;
    ++p.count;
    return p.codes;
}

void xwDebugPrint(int32_t column, int32_t row, const char* text) {
    if (row < 0 || text == nullptr) return;
    for (int32_t i = 0; text[i] != '\0'; ++i) {
        // Characters left of the screen are skipped but still use up their column, so "abc" at
        // column -1 shows "bc" from column 0. Line breaks get no special handling.
        if (column + i >= 0) xwDebugPutChar(column + i, row, static_cast<uint8_t>(text[i]));
    }
}

void xwDebugPrintf(int32_t column, int32_t row, const char* format, ...) {
    // Longer results are cut to 127 characters.
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    xwDebugPrint(column, row, text);
}

// Saves each state before replacing it, for xwDebugPrintEnd to put back. There is a single set of
// saved values, so a second begin before the end would overwrite them with the print states.
void xwDebugPrintBegin() {
    Printer& p = g_Printer;
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return;
    for (int i = 0; i < 10; ++i) {
        device->GetRenderState(kStates[i].state, &p.savedStates[i]);
        xwSetRenderState(kStates[i].state, kStates[i].value);
    }
    for (int i = 0; i < 4; ++i) {
        device->GetSamplerState(0, kSamplers[i].type, &p.savedSamplers[i]);
        xwSetSamplerState(0, kSamplers[i].type, kSamplers[i].value);
    }
    device->SetVertexShader(p.vertexShader);
    device->SetPixelShader(p.pixelShader);
    // The immediate primitives set declarations directly, so the remembered one may be stale.
    xwForgetVertexDeclaration();
    xwSetVertexDeclaration(p.declaration);
    xwSetTexture(0, p.font);
}

void xwDebugPrintEnd() {
    Printer& p = g_Printer;
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return;
    for (int i = 0; i < 10; ++i) xwSetRenderState(kStates[i].state, p.savedStates[i]);
    for (int i = 0; i < 4; ++i) xwSetSamplerState(0, kSamplers[i].type, p.savedSamplers[i]);
    // Shaders and texture were not saved, so they are cleared rather than restored; whoever draws
    // next has to set its own.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    xwSetTexture(0, nullptr);
}

void xwDebugPrintFlush() {
    Printer& p = g_Printer;
    if (p.count == 0 || p.vertices == nullptr) return;
    const uint32_t bytes = uint32_t(p.count) * kCharVertexBytes;
    // Writes move on through the vertex memory and return to the start when the batch does not
    // fit. With room for 4 characters, a batch of 3 fills bytes 0 to 503, and the next 3 would end
    // at 1008, past 672, so they start at 0 again. A batch by itself fits, as the queue holds no
    // more than capacity.
    if (p.vertexOffset + bytes > uint32_t(p.capacity) * kCharVertexBytes) p.vertexOffset = 0;
    auto* out = reinterpret_cast<PrintVertex*>(p.vertices + p.vertexOffset);
    for (int32_t i = 0; i < p.count; ++i) {
        const XwDebugChar& r = p.records[i];
        const uint8_t c = p.codes[i];
        // The font has 16 x 16 cells, each 1/16 of the texture wide and high. Code 65 is column 1,
        // row 4, so its corner is at u = 0.0625, v = 0.25.
        const float uL = float(c & 15) * 0.0625f, vT = float(c >> 4) * 0.0625f;
        const float uR = uL + 0.0625f, vB = vT + 0.0625f;
        // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines texels
        // up with pixels and keeps the point-sampled glyphs sharp.
        const float X = r.m_X - 0.5f, Y = r.m_Y - 0.5f, w = r.m_Width, h = r.m_Height;
        // Both triangles run clockwise on screen, which the D3DCULL_CCW state keeps; reversing the
        // order would make the text vanish.
        const PrintVertex quad[6] = {
            {X, Y, 0, 1, r.m_Color, uL, vT},     {X + w, Y + h, 0, 1, r.m_Color, uR, vB},
            {X, Y + h, 0, 1, r.m_Color, uL, vB}, {X, Y, 0, 1, r.m_Color, uL, vT},
            {X + w, Y, 0, 1, r.m_Color, uR, vT}, {X + w, Y + h, 0, 1, r.m_Color, uR, vB},
        };
        std::memcpy(out + size_t(i) * 6, quad, sizeof quad);
    }
    xwDebugPrintBegin();
    if (IDirect3DDevice9* device = xwGetDevice())
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(p.count) * 2, out, kVertexBytes);
    xwDebugPrintEnd();
    p.vertexOffset += bytes;
    p.count = 0;
}

int32_t xwGetDebugPrintCount() {
    return g_Printer.count;
}
uint32_t xwGetDebugPrintColor() {
    return g_Printer.color;
}
const char* xwGetDebugPrintShaderSource() {
    return kPrintSource;
}
