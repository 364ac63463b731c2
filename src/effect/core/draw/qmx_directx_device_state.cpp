// The device's render, stage and sampler state setters. Every device call goes through the
// graphics library's state cache, so an unchanged value never reaches Direct3D twice.
#include <cstring>

#include "effect/core/draw/qmx_directx_device.h"
#include "platform/d3d9/d3d9_device.h"
#include "xw/device/xw_state_cache.h"

namespace {

struct QmxBlendPreset {
    DWORD operation, source, destination;
};

// For source s, its alpha a and destination d, mode 4 gives s x a + d, mode 5 d x (1 - s), mode 6
// d x s and mode 7 s x (1 - d). With s = 0.25 and d = 0.8, modes 5, 6 and 7 give 0.6, 0.2 and
// 0.05. Every other mode is alpha blending, s x a + d x (1 - a).
QmxBlendPreset BlendPresetOf(uint32_t mode) {
    switch (mode) {
        case 4: return {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE};
        case 5: return {D3DBLENDOP_REVSUBTRACT, D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR};
        case 6: return {D3DBLENDOP_ADD, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR};
        case 7: return {D3DBLENDOP_ADD, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO};
        default: return {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
    }
}

// The runtime's filter numbers are one below Direct3D's: 0 becomes D3DTEXF_POINT (1) and 1 becomes
// D3DTEXF_LINEAR (2).
uint32_t StageFilterOf(uint32_t value) {
    return value == 0 ? D3DTEXF_POINT : value == 1 ? D3DTEXF_LINEAR : QMX_NOT_SET;
}

// Not a plain offset as with the filters: 1 becomes D3DTADDRESS_CLAMP, which is 3, because
// Direct3D has mirroring at 2.
uint32_t StageAddressOf(uint32_t value) {
    return value == 0 ? D3DTADDRESS_WRAP : value == 1 ? D3DTADDRESS_CLAMP : QMX_NOT_SET;
}

}  // namespace

// Switches blending on as well, so it undoes an earlier SetBlendFunc that disabled it. The mode is
// recorded as given, even when it fell back to alpha blending. Separate alpha blending is left as
// it was.
void QmxDirectXDevice::SetBlendMode(uint32_t mode) {
    if (IsFailed()) return;
    const QmxBlendPreset preset = BlendPresetOf(mode);
    SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    SetRenderState(D3DRS_BLENDOP, preset.operation);
    SetRenderState(D3DRS_SRCBLEND, preset.source);
    SetRenderState(D3DRS_DESTBLEND, preset.destination);
    m_BlendEnabled = 1;
    m_BlendOperation = preset.operation;
    m_SourceBlend = preset.source;
    m_DestinationBlend = preset.destination;
    m_BlendMode = mode;
}

// Takes Direct3D values directly. The mode becomes QMX_BLEND_NO_PRESET, since a free combination
// need not match any preset.
void QmxDirectXDevice::SetBlendFunc(uint32_t enable, uint32_t operation, uint32_t source, uint32_t destination) {
    if (IsFailed()) return;
    SetRenderState(D3DRS_ALPHABLENDENABLE, enable);
    SetRenderState(D3DRS_BLENDOP, operation);
    SetRenderState(D3DRS_SRCBLEND, source);
    SetRenderState(D3DRS_DESTBLEND, destination);
    m_BlendEnabled = enable;
    m_BlendOperation = operation;
    m_SourceBlend = source;
    m_DestinationBlend = destination;
    m_BlendMode = QMX_BLEND_NO_PRESET;
}

// While its lock bit is set, the call changes neither the device nor the state bit, so the bit
// keeps describing the last value applied. The depth write and alpha test setters follow the same
// rule with their own bits.
void QmxDirectXDevice::SetDepthTest(uint32_t on) {
    if (IsFailed() || TestLockBits(QMX_STATE_DEPTH_TEST)) return;
    SetRenderState(D3DRS_ZENABLE, on);
    on ? SetStateBits(QMX_STATE_DEPTH_TEST) : ClearStateBits(QMX_STATE_DEPTH_TEST);
}

// Direct3D writes depth only while the depth test is enabled too, so this has no visible effect
// after SetDepthTest(0).
void QmxDirectXDevice::SetDepthWrite(uint32_t on) {
    if (IsFailed() || TestLockBits(QMX_STATE_DEPTH_WRITE)) return;
    SetRenderState(D3DRS_ZWRITEENABLE, on);
    on ? SetStateBits(QMX_STATE_DEPTH_WRITE) : ClearStateBits(QMX_STATE_DEPTH_WRITE);
}

void QmxDirectXDevice::SetAlphaTest(uint32_t on) {
    if (IsFailed() || TestLockBits(QMX_STATE_ALPHA_TEST)) return;
    SetRenderState(D3DRS_ALPHATESTENABLE, on);
    on ? SetStateBits(QMX_STATE_ALPHA_TEST) : ClearStateBits(QMX_STATE_ALPHA_TEST);
}

void QmxDirectXDevice::SetDepthFunc(uint32_t index) {
    if (IsFailed()) return;
    // Direct3D's comparisons start at 1, so 0 to 7 become D3DCMP_NEVER to D3DCMP_ALWAYS; index 3,
    // for example, becomes 4, D3DCMP_LESSEQUAL. An index of 8 or more is passed unchanged, so 7
    // and 8 both mean ALWAYS.
    const uint32_t function = index <= 7 ? index + 1 : index;
    SetRenderState(D3DRS_ZFUNC, function);
    m_DepthFunction = function;
}

// The operation comes last here but before the factors in SetBlendFunc. When switching off, the
// other three arguments are ignored.
void QmxDirectXDevice::SetSeparateAlphaBlend(uint32_t on, uint32_t source, uint32_t destination,
                                             uint32_t operation) {
    if (IsFailed()) return;
    if (on) {
        SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 1);
        SetRenderState(D3DRS_SRCBLENDALPHA, source);
        SetRenderState(D3DRS_DESTBLENDALPHA, destination);
        SetRenderState(D3DRS_BLENDOPALPHA, operation);
        // 15 enables red, green, blue and alpha (1 + 2 + 4 + 8); without the alpha bit the
        // separately blended alpha would not be stored. Switching off leaves this mask alone.
        SetRenderState(D3DRS_COLORWRITEENABLE, 15);
        SetStateBits(QMX_STATE_SEPARATE_ALPHA);
    } else {
        SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 0);
        ClearStateBits(QMX_STATE_SEPARATE_ALPHA);
    }
}

void QmxDirectXDevice::SetPointSize(float size) {
    if (IsFailed()) return;
    DWORD bits;
    std::memcpy(&bits, &size, sizeof bits);
    SetRenderState(D3DRS_POINTSIZE, bits);
}

// Forgets the preset but leaves the blend factors on the device as they are. The depth and alpha
// test changes still obey the lock bits, so a locked state survives this reset.
void QmxDirectXDevice::ResetDepthAndAlpha() {
    if (IsFailed()) return;
    m_BlendMode = QMX_BLEND_NO_PRESET;
    SetDepthWrite(0);
    SetDepthTest(1);
    SetAlphaTest(1);
    SetSeparateAlphaBlend(0, 0, 0, 0);
}

// With lighting off the vertex colours are used directly; the material sources matter once
// lighting is turned on again. Without culling, triangles of either winding are drawn.
void QmxDirectXDevice::ResetFixedFunction() {
    if (IsFailed()) return;
    SetRenderState(D3DRS_VERTEXBLEND, 0);
    SetRenderState(D3DRS_COLORVERTEX, 1);
    SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    SetRenderState(D3DRS_LIGHTING, 0);
    SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

// Null shaders return Direct3D to the fixed-function pipeline. These calls go straight to the
// device, so a missing device has to be checked here.
void QmxDirectXDevice::ResetShaders() {
    if (IsFailed() || m_Device == nullptr) return;
    m_Device->SetVertexShader(nullptr);
    m_Device->SetPixelShader(nullptr);
}

void QmxDirectXDevice::SetStageTexture(uint32_t stage, IDirect3DBaseTexture9* texture) {
    if (IsFailed()) return;
    xwSetTexture(stage, texture);
    // By default stage n reads texture coordinate set n; index 0 makes each stage bound here read
    // the first set, so vertices need only one.
    xwSetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    // Only three stages are shadowed, but higher ones still reach the device. The shadow is a
    // plain pointer and takes no reference of its own.
    if (stage < 3) m_StageTexture[stage] = texture;
    // Counts requests, including those that bind the same texture again.
    m_FrameCounters[4] += 1;
}

void QmxDirectXDevice::SetStageColorMode(uint32_t stage, uint32_t mode) {
    if (IsFailed()) return;
    xwSetTextureStageState(stage, D3DTSS_COLOROP, mode == 4 ? D3DTOP_ADD : D3DTOP_MODULATE);
    xwSetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    xwSetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    xwSetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    xwSetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    xwSetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    if (stage < 3) m_StageColorMode[stage] = mode;
}

// The common end of the eight sampler setters below. The shadow arrays have three entries, hence
// the bound, and they hold Direct3D values whichever numbering the caller used.
void QmxDirectXDevice::SetSamplerState(uint32_t stage, D3DSAMPLERSTATETYPE type, uint32_t value, uint32_t* shadow) {
    if (IsFailed()) return;
    if (stage < 3) shadow[stage] = value;
    xwSetSamplerState(stage, type, value);
}

void QmxDirectXDevice::SetStageMagFilter(uint32_t stage, uint32_t value) {
    SetSamplerState(stage, D3DSAMP_MAGFILTER, StageFilterOf(value), m_StageMagFilter);
}
void QmxDirectXDevice::SetStageMinFilter(uint32_t stage, uint32_t value) {
    SetSamplerState(stage, D3DSAMP_MINFILTER, StageFilterOf(value), m_StageMinFilter);
}
void QmxDirectXDevice::SetStageAddressU(uint32_t stage, uint32_t value) {
    SetSamplerState(stage, D3DSAMP_ADDRESSU, StageAddressOf(value), m_StageAddressU);
}
void QmxDirectXDevice::SetStageAddressV(uint32_t stage, uint32_t value) {
    SetSamplerState(stage, D3DSAMP_ADDRESSV, StageAddressOf(value), m_StageAddressV);
}
// Takes the Direct3D number untranslated: 1 means point filtering here but linear filtering in
// SetStageMagFilter.
void QmxDirectXDevice::SetStageMagFilterD3D(uint32_t stage, uint32_t value) {
    SetSamplerState(stage, D3DSAMP_MAGFILTER, value, m_StageMagFilter);
}
void QmxDirectXDevice::SetStageMinFilterD3D(uint32_t stage, uint32_t value) {
    SetSamplerState(stage, D3DSAMP_MINFILTER, value, m_StageMinFilter);
}
// Here 1 is wrap and 3 is clamp, whereas SetStageAddressU takes 0 and 1 for them.
void QmxDirectXDevice::SetStageAddressUD3D(uint32_t stage, uint32_t value) {
    SetSamplerState(stage, D3DSAMP_ADDRESSU, value, m_StageAddressU);
}
void QmxDirectXDevice::SetStageAddressVD3D(uint32_t stage, uint32_t value) {
    SetSamplerState(stage, D3DSAMP_ADDRESSV, value, m_StageAddressV);
}

void QmxDirectXDevice::SetStageUvOffset(uint32_t stage, float u, float v) {
    if (IsFailed()) return;
    // A zero offset turns the transform off instead of sending an identity matrix; the matrix set
    // earlier stays on the device but is not applied.
    if (u == 0.0f && v == 0.0f) {
        xwSetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        return;
    }
    xwSetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    D3DXMATRIX transform;
    D3DXMatrixIdentity(&transform);
    // Two-component coordinates get a 1 as their third component, so the shift belongs in the
    // third row, not in the fourth as for positions. With u = 0.25 and v = 0, (0.5, 0.5) becomes
    // (0.75, 0.5).
    transform._31 = u;
    transform._32 = v;
    const D3DTRANSFORMSTATETYPE state = stage == 1 ? D3DTS_TEXTURE1 : stage == 2 ? D3DTS_TEXTURE2 : D3DTS_TEXTURE0;
    if (m_Device != nullptr) m_Device->SetTransform(state, &transform);
}

// Sets the format that lasts between batches; DrawBatchVertices changes it for its own draw and
// then restores it.
void QmxDirectXDevice::SetVertexFormat(uint32_t code) {
    if (IsFailed()) return;
    if (m_Device != nullptr) m_Device->SetFVF(code);
    m_CurrentFormat = code;
}

// Sends the material without copying it to m_CurrentMaterial, so GetCurrentMaterial does not
// reflect this call.
void QmxDirectXDevice::ApplyDefaultMaterial() {
    if (IsFailed() || m_Device == nullptr) return;
    m_Device->SetMaterial(&m_DefaultMaterial);
}
