/*
 * Draws the track manager's quads as one indexed triangle list through a D3DX effect with three
 * textures. The constructor creates the GPU resources and publishes the instance in a file-level
 * pointer, because the batch callback is a plain function that receives no object. Submit queues
 * that callback; when the batch runs, Draw fetches the manager's arrays again, so it shows their
 * contents at that moment and not at the time of Submit.
 */
#include "vfx/marks/track_renderer.h"

#include <algorithm>
#include <cstring>

#include "game/game_camera_matrix.h"
#include "platform/d3d9/d3d9_resources.h"
#include "scene/camera/cam_screen_table_services.h"
#include "vfx/marks/track_mgr.h"
#include "vfx/vfx_callback_batch.h"
#include "vfx/vfx_data_files.h"
#include "xw/device/xw_device.h"

namespace {

// Set by the latest constructor and read by the batch callback, which does nothing while it is
// null.
TrackRenderer* g_TrackRenderer = nullptr;
IDirect3DVertexDeclaration9* g_TrackDeclaration = nullptr;

constexpr int32_t kTrackCameraSlot = 9;

// Two three-float vectors, the second starting at byte 12 right after the first. This must agree
// with TrackVertex, whose size is the stream stride and whose bytes are copied in unchanged.
const D3DVERTEXELEMENT9 kTrackElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// Tank, car on road, car on grass: the order of the effect's three texture parameters.
constexpr const char* kTrackTextureParams[3] = {"gTankTrackTex", "gCarOnRoadTrackTex", "gCarOnGrassTrackTex"};
// Paired by index with the parameter names above; reordering one list alone would bind the wrong
// textures.
constexpr const char* kTrackTextureFiles[3] = {"fs\\texture\\ZEZ2_M_E_LS_M8C_Tracked.dds",
                                               "fs\\texture\\track_of_car_on_road.dds",
                                               "fs\\texture\\track_of_car_on_grass.png"};

}  // namespace

// A missing device or effect does not stop construction: the members concerned stay null and Draw
// tests them before use.
TrackRenderer::TrackRenderer() {
    g_TrackRenderer = this;
    if (IDirect3DDevice9* device = xwGetDevice()) {
        if (g_TrackDeclaration == nullptr) device->CreateVertexDeclaration(kTrackElements, &g_TrackDeclaration);
        // The dynamic usage is what permits the discard lock in Draw, and Direct3D 9 does not
        // accept it in the managed pool.
        device->CreateVertexBuffer(kMaxVertices * sizeof(TrackVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                   D3DPOOL_DEFAULT, &m_VertexBuffer, nullptr);
        // The 2048 quads that fit the vertex buffer need 12288 indices, half of this buffer, so
        // the vertex count sets the limit.
        device->CreateIndexBuffer(kMaxIndices * sizeof(uint16_t), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                  &m_IndexBuffer, nullptr);
    }
    m_Effect = VfxLoadEffect("fs//shader//TrackRender.fx");
    if (m_Effect != nullptr) {
        m_Technique = m_Effect->GetTechniqueByName("TrackTech");
        m_ViewProj = m_Effect->GetParameterByName(nullptr, "gViewProj");
        for (int i = 0; i < 3; ++i) m_TextureParams[i] = m_Effect->GetParameterByName(nullptr, kTrackTextureParams[i]);
    }
    for (int i = 0; i < 3; ++i) m_Textures[i] = VfxLoadTexture(kTrackTextureFiles[i]);
    if (m_Effect == nullptr) return;
    // An effect keeps its technique and parameters between draws, so these are set once and Draw
    // updates just the matrix.
    m_Effect->SetTechnique(m_Technique);
    for (int i = 0; i < 3; ++i) m_Effect->SetTexture(m_TextureParams[i], m_Textures[i]);
}

TrackRenderer::~TrackRenderer() {
    // Cleared only if it still points here, so destroying an older instance leaves a newer one
    // registered.
    if (g_TrackRenderer == this) g_TrackRenderer = nullptr;
    if (m_Effect) m_Effect->Release();
    for (IDirect3DTexture9* texture : m_Textures)
        if (texture) texture->Release();
    if (m_VertexBuffer) m_VertexBuffer->Release();
    if (m_IndexBuffer) m_IndexBuffer->Release();
    if (g_TrackDeclaration) g_TrackDeclaration->Release();
    g_TrackDeclaration = nullptr;
}

void TrackRenderer::Submit() {
    if (!TrackMgr_GetVertices().empty()) VfxSubmitCallbackBatch(kChannel, kSortGroup, TrackRenderer_DrawCallback);
}

void TrackRenderer::Draw() {
    const std::vector<TrackVertex>& vertices = TrackMgr_GetVertices();
    const std::vector<uint16_t>& indices = TrackMgr_GetIndices();
    // The build keeps whole quads within one upload; the cut here only guards the buffers.
    const size_t quads = std::min({vertices.size() / 4, indices.size() / 6, size_t(kMaxQuads)});
    // Incomplete quads are dropped: 10 vertices and 12 indices give min(2, 2, 2048) = 2.
    if (quads == 0) return;
    IDirect3DDevice9* device = xwGetDevice();
    KaCamera* camera = CameraTable_GetCamera(kTrackCameraSlot);
    const bool texturesLoaded = std::all_of(std::begin(m_Textures), std::end(m_Textures), [](auto* t) { return t; });
    if (device == nullptr || m_Effect == nullptr || !texturesLoaded || m_VertexBuffer == nullptr ||
        m_IndexBuffer == nullptr || camera == nullptr)
        return;
    D3DXMATRIX view, projection, viewProjection;
    GetCameraViewMatrix(&view, camera);
    MakeCameraProjectionMatrix(&projection, camera);
    // D3DX transforms row vectors, so the view matrix has to come first.
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    m_Effect->SetMatrix(m_ViewProj, &viewProjection);

    IDirect3DVertexDeclaration9* savedDeclaration = nullptr;
    DWORD savedDepthWrite = 0;
    // The getter adds a reference to the declaration, which the Release at the end balances.
    device->GetVertexDeclaration(&savedDeclaration);
    device->SetStreamSource(0, m_VertexBuffer, 0, sizeof(TrackVertex));
    device->SetIndices(m_IndexBuffer);
    device->SetVertexDeclaration(g_TrackDeclaration);
    device->GetRenderState(D3DRS_ZWRITEENABLE, &savedDepthWrite);
    // Tracks leave the depth buffer unchanged, so overlapping quads do not cut each other out.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);

    void* data = nullptr;
    // Discard gives fresh memory instead of waiting for the GPU to finish with the old contents,
    // so the whole vertex range is written again from the start.
    if (m_VertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD) == D3D_OK) {
        std::memcpy(data, vertices.data(), quads * 4 * sizeof(TrackVertex));
        m_VertexBuffer->Unlock();
    }
    if (m_IndexBuffer->Lock(0, 0, &data, 0) == D3D_OK) {
        std::memcpy(data, indices.data(), quads * 6 * sizeof(uint16_t));
        m_IndexBuffer->Unlock();
    }
    UINT passes = 0;
    // With flags 0 the effect saves the state it changes and restores it at End. The declaration
    // and depth-write changes were made outside it and are put back by hand.
    if (m_Effect->Begin(&passes, 0) == D3D_OK) {
        if (m_Effect->BeginPass(0) == D3D_OK) {
            // Three quads, for example, are 12 vertices and 6 triangles.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(quads * 4), 0, UINT(quads * 2));
            m_Effect->EndPass();
        }
        m_Effect->End();
    }

    device->SetRenderState(D3DRS_ZWRITEENABLE, savedDepthWrite);
    device->SetVertexDeclaration(savedDeclaration);
    if (savedDeclaration) savedDeclaration->Release();
}

void TrackRenderer_DrawCallback() {
    if (g_TrackRenderer != nullptr) g_TrackRenderer->Draw();
}
