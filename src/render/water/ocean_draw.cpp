// The ocean's surface draw (program-23 callback on channel 11) and its caustics receiving.
#include <cstring>

#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_effect.h"
#include "render/render_channel_services.h"
#include "render/water/ocean.h"
#include "render/water/ocean_distortion.h"
#include "render/water/water_common.h"
#include "render/water/water_reflection.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_math_types.h"
#include "xw/device/xw_device.h"
#include "xw/material/xw_material_stages.h"

namespace {

constexpr int32_t kOceanChannel = 11;
constexpr int32_t kCausticsUserVector = 9;

// The receiving flag of projected-texture slot 0 and user vector 9 (when the environment has it).
void SetCausticsState(KaEnv* env, uint32_t set1, const float vector[4]) {
    // The masks go in as keep0, keep1, set0, set1. Setting passes ~0u, ~0u, 0, 1 and clearing
    // passes ~0u, ~1u, 0, 0, so bit 0 of the second word is the only bit concerned.
    env->CopyAttrOnWrite()->ModifyFlags(~0u, set1 != 0 ? ~0u : ~1u, 0u, set1);
    // Index 9 exists only from a count of 10 upwards; a smaller environment gets the flag without
    // the vector.
    if (env->GetUserParamCount() > kCausticsUserVector) {
        float(*params)[4] = env->CopyUserParamsOnWrite();
        if (params != nullptr) std::memcpy(params[kCausticsUserVector], vector, sizeof(float) * 4);
    }
}

}  // namespace

// Draws nothing itself: it queues the callback, which finds the ocean again through Ocean_Get and
// calls Render. m_DrawEnabled is not tested here but in Render.
void Ocean::Draw() {
    if (m_Enabled == 0 || m_VertexBuffer == nullptr || m_IndexBuffer == nullptr) return;
    RenderChannel_QueueCallbackBatch(kOceanChannel, 0, Ocean_DrawCallback);
}

// Uploads the uniforms for the surface pass. It uses m_Effect unchecked, so it must be called
// after Render's null tests. Scroll offsets 0 and 1 belong to the displacement maps, 2 and 3 to
// the wave maps. Without a reflection object gUnderWater is not written and keeps its previous
// value.
void Ocean::SetSurfaceParameters() {
    ID3DXEffect* e = m_Effect;
    e->SetTexture(WaterParameter(e, "gDispMap0Tex"), m_DispMaps[0]);
    e->SetTexture(WaterParameter(e, "gDispMap1Tex"), m_DispMaps[1]);
    e->SetTexture(WaterParameter(e, "gWaveMap0Tex"), m_WaveMaps[0]);
    e->SetTexture(WaterParameter(e, "gWaveMap1Tex"), m_WaveMaps[1]);
    e->SetTexture(WaterParameter(e, "gReflectTex"), WaterChannelTexture(0));
    e->SetTexture(WaterParameter(e, "gRefractTex"), WaterChannelTexture(1));
    e->SetTexture(WaterParameter(e, "gFresnelTex"), m_Fresnel);
    e->SetFloatArray(WaterParameter(e, "gWaveDMapOffset0"), m_ScrollOffsets[0], 2);
    e->SetFloatArray(WaterParameter(e, "gWaveDMapOffset1"), m_ScrollOffsets[1], 2);
    e->SetFloatArray(WaterParameter(e, "gWaveNMapOffset0"), m_ScrollOffsets[2], 2);
    e->SetFloatArray(WaterParameter(e, "gWaveNMapOffset1"), m_ScrollOffsets[3], 2);
    e->SetFloatArray(WaterParameter(e, "gGridStepSize"), m_GridStep, 2);
    e->SetFloatArray(WaterParameter(e, "eyePosW"), m_EyePosition, 3);
    e->SetFloatArray(WaterParameter(e, "lightDirW"), m_LightDirection, 3);
    e->SetFloatArray(WaterParameter(e, "gWaterColor"), m_WaterColor, 4);
    e->SetFloat(WaterParameter(e, "gOceanAltitude"), m_Altitude);
    e->SetFloatArray(WaterParameter(e, "gWaterXZPlaneCenter"), m_PlaneCenter, 2);
    // The switches are the shader's float uniforms, 1 for true.
    if (WaterReflection* reflection = WaterReflection_Get())
        e->SetFloat(WaterParameter(e, "gUnderWater"), reflection->IsCameraBelowWater() != 0 ? 1.0f : 0.0f);
    // Only the value 1 turns these switches on, which is what the script setters store for true.
    e->SetFloat(WaterParameter(e, "gAvoidBlackBoarder"), m_AvoidBlackBorder == 1 ? 1.0f : 0.0f);
    e->SetFloat(WaterParameter(e, "gSpecialOcean"), m_SpecialOcean == 1 ? 1.0f : 0.0f);
    e->SetFloatArray(WaterParameter(e, "gScaleHeights"), m_ScaleHeights, 2);
    WaterSetFogParameters(e, WaterParameter(e, "gFogFar"), WaterParameter(e, "gFogScale"),
                          WaterParameter(e, "gFogColor"));
}

// Repeats the tests of Draw because it runs later from the queue, when the mesh may have been
// destroyed or the ocean disabled in between.
void Ocean::Render() {
    IDirect3DDevice9* device = xwGetDevice();
    if (m_Enabled == 0 || m_DrawEnabled == 0 || m_VertexBuffer == nullptr || m_IndexBuffer == nullptr ||
        m_Effect == nullptr || device == nullptr)
        return;
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Prefers the view of the camera that channel 11 has now; without an environment or camera,
    // the m_View stored earlier is used.
    if (KaEnv* env = RenderChannel_GetEnv(kOceanChannel); env != nullptr && env->GetCamera() != nullptr) {
        KaMatrix view;
        env->GetCamera()->GetViewMatrix(&view);
        m_View = *reinterpret_cast<const D3DXMATRIX*>(&view);
    }
    // D3DX matrices act on row vectors, so the leftmost factor applies first: world, then view,
    // then projection.
    const D3DXMATRIX worldView = m_World * m_View;
    const D3DXMATRIX worldViewProjection = worldView * m_Projection;
    m_Effect->SetMatrix(WaterParameter(m_Effect, "gWVP"), &worldViewProjection);
    m_Effect->SetMatrix(WaterParameter(m_Effect, "gWV"), &worldView);
    m_Effect->SetTechnique(m_Technique);
    IDirect3DVertexDeclaration9* saved = nullptr;
    // The declaration comes back with an added reference; it is set again after the draw and then
    // released.
    device->GetVertexDeclaration(&saved);
    device->SetStreamSource(0, m_VertexBuffer, 0, sizeof(OceanVertex));
    device->SetIndices(m_IndexBuffer);
    device->SetVertexDeclaration(OceanVertexDeclaration());
    UINT passes = 0;
    // End and EndPass run only when their own begin call succeeded, while the state restore below
    // runs in either case.
    if (m_Effect->Begin(&passes, 0) == D3D_OK) {
        if (m_Effect->BeginPass(0) == D3D_OK) {
            SetSurfaceParameters();
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_VertexCount, 0, m_PrimitiveCount);
            m_Effect->EndPass();
        }
        m_Effect->End();
    }
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetVertexDeclaration(saved);
    if (saved != nullptr) saved->Release();
}

// Prepares a layer's environment to receive the current caustics picture through projector slot 0,
// then sets the receiving flag and user vector 9. EndCausticsReceive must follow with the same
// layer once its receivers are drawn.
void Ocean::BeginCausticsReceive(int32_t layer) {
    KaEnv* env = RenderChannel_GetEnv(layer);
    if (m_Enabled == 0 || env == nullptr) return;
    // The frame index is used only after it is known to be in range, the record list is complete
    // and that frame's texture exists; otherwise the pointer is null.
    const XwTexture* texture = m_CausticsFrame < kCausticsCount && m_CausticsRecords.size() == kCausticsCount &&
                                       m_Caustics[m_CausticsFrame] != nullptr
                                   ? &m_CausticsRecords[m_CausticsFrame]
                                   : nullptr;
    KaAttr* attr = env->CopyAttrOnWrite();
    // A picture that did not load leaves the slot as it was.
    if (texture != nullptr) {
        KaAttrProjector& slot = attr->projectors[0];
        slot.texture = texture;
        D3DXMATRIX matrix;
        D3DXMatrixIdentity(&matrix);
        // Without a projector the slot gets the identity matrix.
        if (m_Projector != nullptr) matrix = m_Projector->combined;
        std::memcpy(slot.matrix, &matrix.m[0][0], sizeof slot.matrix);
        xwInitSamplerBlock(&slot.sampler);
    }
    const float receive[4] = {3.0f, 0.25f, 0.0f, 0.0f};
    SetCausticsState(env, 1u, receive);
}

// Clears the flag and the user vector again. The texture, matrix and sampler in projector slot 0
// stay as they were set, so the flag alone decides whether the layer receives.
void Ocean::EndCausticsReceive(int32_t layer) {
    KaEnv* env = RenderChannel_GetEnv(layer);
    if (m_Enabled == 0 || env == nullptr) return;
    const float cleared[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SetCausticsState(env, 0u, cleared);
}

// The queue takes a plain function without arguments, so the object is looked up at the time of
// the call; if the ocean is gone by then, nothing is drawn.
void Ocean_DrawCallback() {
    if (Ocean* ocean = Ocean_Get()) ocean->Render();
}

void Ocean_BeginCausticsReceive(int32_t layer) {
    if (Ocean* ocean = Ocean_Get()) ocean->BeginCausticsReceive(layer);
}

void Ocean_EndCausticsReceive(int32_t layer) {
    if (Ocean* ocean = Ocean_Get()) ocean->EndCausticsReceive(layer);
}

// Distorts the given channel in place, but only while the reflection object reports the camera
// below the water. Without a reflection object there is no such answer and the image is left
// alone.
void Ocean_DrawDistortion(int32_t channel) {
    Ocean* ocean = Ocean_Get();
    WaterReflection* reflection = WaterReflection_Get();
    if (ocean == nullptr || ocean->m_Enabled == 0 || ocean->m_Distortion == nullptr || reflection == nullptr ||
        reflection->IsCameraBelowWater() == 0)
        return;
    ocean->m_Distortion->Draw(channel);
}
