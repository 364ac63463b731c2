/*
 * Distorts a channel's image in two effect passes, using resources that the constructor creates or
 * loads once. Whatever the constructor fails to get stays null, and Draw returns early when the
 * quad, effect, work texture, channel image or device is missing. Advance only moves the offset
 * that Draw later hands to the effect, so the wobble scrolls only if both are called regularly.
 * Both passes bind their destination through TargetLevel0, and Draw then puts the caller's render
 * target back.
 */
#include "render/water/ocean_distortion.h"

#include "app/display_mode.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_effect.h"
#include "platform/d3d9/d3dx_mesh.h"
#include "render/water/ocean.h"
#include "render/water/water_common.h"
#include "vfx/vfx_data_files.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_state_cache.h"
#include "xw/prim/xw_prim.h"

namespace {

// Renders into level 0 of the texture and clears colour and depth.
void TargetLevel0(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
    IDirect3DSurface9* surface = nullptr;
    if (texture->GetSurfaceLevel(0, &surface) != D3D_OK) return;
    // Binding a target also resets the viewport to the full surface, so the clear below covers all
    // of it. The device keeps its own reference, which is why the one from GetSurfaceLevel can be
    // released at once.
    device->SetRenderTarget(0, surface);
    surface->Release();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

}  // namespace

OceanDistortion::OceanDistortion() {
    IDirect3DDevice9* device = xwGetDevice();
    m_Quad = OceanCreateQuadMesh(device);
    OceanCreateDeclaration(device, &OceanVertexDeclaration());
    m_Effect = VfxLoadEffect("fs//shader//WaterDistort.fx");
    if (m_Effect != nullptr) m_Technique = m_Effect->GetTechniqueByName("WaterDistortTech");
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    // Render targets must live in D3DPOOL_DEFAULT, so this texture has to be released before a
    // device reset.
    if (device != nullptr)
        device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT,
                              &m_WorkTexture, nullptr);
    m_NormalTexture = VfxLoadTexture("fs\\texture\\distort.dds");
    m_UVOffset = D3DXVECTOR2(0.0f, 0.078f);
}

OceanDistortion::~OceanDistortion() {
    if (m_Quad) m_Quad->Release();
    if (m_WorkTexture) m_WorkTexture->Release();
    if (m_NormalTexture) m_NormalTexture->Release();
    if (m_Effect) m_Effect->Release();
}

void OceanDistortion::Advance() {
    // The reset keeps the float step meaningful: near 10000 neighbouring floats are about 0.001
    // apart, but from 262144 they are 0.03125 apart and adding 0.01 would leave u unchanged.
    m_UVOffset.x += 0.01f;
    if (m_UVOffset.x > 10000.0f) m_UVOffset.x = 0.0f;
}

void OceanDistortion::Draw(int32_t channel) {
    IDirect3DDevice9* device = xwGetDevice();
    IDirect3DTexture9* image = WaterChannelTexture(channel);
    if (m_Quad == nullptr || m_Effect == nullptr || m_WorkTexture == nullptr || image == nullptr ||
        device == nullptr)
        return;
    xwPrimBeginVertexType(4, 1, 0, 1);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    IDirect3DSurface9* saved = nullptr;
    // GetRenderTarget adds a reference, which is released at the end after the target has been
    // restored.
    device->GetRenderTarget(0, &saved);
    TargetLevel0(device, m_WorkTexture);
    m_Effect->SetTechnique(m_Technique);
    UINT passes = 0;
    m_Effect->Begin(&passes, 0);
    m_Effect->BeginPass(0);
    m_Effect->SetTexture(WaterParameter(m_Effect, "gGameTex"), image);
    m_Effect->SetTexture(WaterParameter(m_Effect, "gNormalTex"), m_NormalTexture);
    m_Effect->SetFloatArray(WaterParameter(m_Effect, "gDistortNUVOffset"), m_UVOffset, 2);
    m_Effect->SetFloat(WaterParameter(m_Effect, "gDistortionFactor"), m_Factor);
    m_Quad->DrawSubset(0);
    m_Effect->EndPass();
    // Takes the work texture off the device as a target before pass 1 samples it; a texture must
    // not be read and rendered to at once.
    device->SetRenderTarget(0, saved);
    TargetLevel0(device, image);
    m_Effect->BeginPass(1);
    m_Effect->SetTexture(WaterParameter(m_Effect, "gDistortTex"), m_WorkTexture);
    m_Quad->DrawSubset(0);
    m_Effect->EndPass();
    m_Effect->End();
    device->SetRenderTarget(0, saved);
    if (saved != nullptr) saved->Release();
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    xwRestoreRenderStates();
}
