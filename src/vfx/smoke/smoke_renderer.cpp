/*
 * Draws the smoke arrays built by the manager as one indexed triangle list. Construction makes the
 * buffers and loads the effect and texture; each frame SubmitBatch queues a callback, and Render
 * runs when that callback is called. Render copies the arrays into the buffers, sets the matrices
 * and draws, then puts back the vertex declaration, culling and depth-write states it changed. The
 * callback takes no arguments, so it finds the renderer through a file-level pointer.
 */
#include "vfx/smoke/smoke_renderer.h"

#include <algorithm>
#include <cstring>

#include "game/game_camera_matrix.h"
#include "platform/d3d9/d3d9_resources.h"
#include "scene/camera/cam_screen_table_services.h"
#include "vfx/smoke/smoke_mgr.h"
#include "vfx/vfx_callback_batch.h"
#include "vfx/vfx_data_files.h"
#include "xw/device/xw_device.h"

namespace {

SmokeRenderer* g_SmokeRenderer = nullptr;
IDirect3DVertexDeclaration9* g_SmokeDeclaration = nullptr;

constexpr int32_t kSmokeRendererCameraSlot = 9;
constexpr size_t kSmokeMaxVertices = 65536;
// Twice what a full build needs: 16384 particles give 65536 vertices but only 98304 indices.
constexpr size_t kSmokeMaxIndices = 196608;

const D3DVERTEXELEMENT9 kSmokeElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 20, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END(),
};

}  // namespace

SmokeRenderer::SmokeRenderer() {
    g_SmokeRenderer = this;
    // Identity holds until the first SetViewMatrix, so Render has a usable matrix from the start.
    D3DXMatrixIdentity(reinterpret_cast<D3DXMATRIX*>(&m_ViewMatrix));
    CreateBuffers();
    LoadEffect();
}

SmokeRenderer::~SmokeRenderer() {
    if (g_SmokeRenderer == this) g_SmokeRenderer = nullptr;
    if (m_Effect) m_Effect->Release();
    if (m_Texture) m_Texture->Release();
    if (m_VertexBuffer) m_VertexBuffer->Release();
    if (m_IndexBuffer) m_IndexBuffer->Release();
    if (g_SmokeDeclaration) g_SmokeDeclaration->Release();
    // Clearing the pointer lets the next renderer's CreateBuffers make a new declaration, as it
    // does so only when this is null.
    g_SmokeDeclaration = nullptr;
}

void SmokeRenderer::CreateBuffers() {
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return;
    if (g_SmokeDeclaration == nullptr) device->CreateVertexDeclaration(kSmokeElements, &g_SmokeDeclaration);
    // Dynamic and write-only, because the whole content is replaced by the CPU on each draw and
    // never read back.
    device->CreateVertexBuffer(kVertexBufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                               &m_VertexBuffer, nullptr);
    device->CreateIndexBuffer(kIndexBufferBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &m_IndexBuffer,
                              nullptr);
}

void SmokeRenderer::LoadEffect() {
    m_Effect = VfxLoadEffect("fs//shader//SmokeRender.fx");
    if (m_Effect != nullptr) {
        m_Technique = m_Effect->GetTechniqueByName("SmokeTech");
        m_WVP = m_Effect->GetParameterByName(nullptr, "gWVP");
        m_View = m_Effect->GetParameterByName(nullptr, "gView");
        m_Proj = m_Effect->GetParameterByName(nullptr, "gProj");
        m_SmokeTex = m_Effect->GetParameterByName(nullptr, "gSmokeTex");
        m_Viewport = m_Effect->GetParameterByName(nullptr, "gViewport");
    }
    m_Texture = VfxLoadTexture("fs\\texture\\smoke.dds");
    if (m_Effect == nullptr) return;
    // Technique, texture and viewport are set once here and keep their values in the effect;
    // Render updates only the matrices.
    m_Effect->SetTechnique(m_Technique);
    m_Effect->SetTexture(m_SmokeTex, m_Texture);
    // A fixed size, not the back buffer's.
    const float viewport[2] = {1920.0f, 1080.0f};
    m_Effect->SetFloatArray(m_Viewport, viewport, 2);
}

void SmokeRenderer::SubmitBatch() {
    // With no vertices no callback is queued, so a frame without smoke costs no draw.
    if (!SmokeMgr_GetVertices().empty()) VfxSubmitCallbackBatch(kChannel, kSortGroup, SmokeRenderer_DrawCallback);
}

void SmokeRenderer::Render() {
    const std::vector<SmokeVertex>& vertices = SmokeMgr_GetVertices();
    const std::vector<uint16_t>& indices = SmokeMgr_GetIndices();
    // The limits keep the copies below within the sizes the buffers are meant for, whatever the
    // arrays hold.
    const size_t n = std::min(vertices.size(), kSmokeMaxVertices);
    const size_t m = std::min(indices.size(), kSmokeMaxIndices);
    if (n == 0) return;
    IDirect3DDevice9* device = xwGetDevice();
    KaCamera* camera = CameraTable_GetCamera(kSmokeRendererCameraSlot);
    // Everything is checked before any device state changes, so this return has nothing to
    // restore.
    if (device == nullptr || m_Effect == nullptr || m_Texture == nullptr || m_VertexBuffer == nullptr ||
        m_IndexBuffer == nullptr || camera == nullptr)
        return;
    D3DXMATRIX view, projection, viewProjection;
    std::memcpy(&view, &m_ViewMatrix, sizeof view);
    MakeCameraProjectionMatrix(&projection, camera);
    // D3DX matrices act on row vectors, so the view comes first. There is no world matrix: gWVP
    // gets view times projection, and particle positions are used as stored.
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    m_Effect->SetMatrix(m_WVP, &viewProjection);
    m_Effect->SetMatrix(m_View, &view);
    m_Effect->SetMatrix(m_Proj, &projection);

    IDirect3DVertexDeclaration9* savedDeclaration = nullptr;
    DWORD savedCull = 0, savedDepthWrite = 0;
    // This call adds a reference to the returned declaration, which the Release at the end gives
    // back.
    device->GetVertexDeclaration(&savedDeclaration);
    device->GetRenderState(D3DRS_CULLMODE, &savedCull);
    device->GetRenderState(D3DRS_ZWRITEENABLE, &savedDepthWrite);
    device->SetStreamSource(0, m_VertexBuffer, 0, sizeof(SmokeVertex));
    device->SetIndices(m_IndexBuffer);
    device->SetVertexDeclaration(g_SmokeDeclaration);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Smoke quads must not write depth, or a nearer one could hide what is drawn behind it later;
    // their order comes from the manager's sort.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);

    void* data = nullptr;
    // Discarding the old content lets the driver hand out fresh memory instead of waiting for the
    // GPU to finish with the previous draw.
    if (m_VertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD) == D3D_OK) {
        std::memcpy(data, vertices.data(), n * sizeof(SmokeVertex));
        m_VertexBuffer->Unlock();
    }
    if (m_IndexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD) == D3D_OK) {
        std::memcpy(data, indices.data(), m * sizeof(uint16_t));
        m_IndexBuffer->Unlock();
    }
    UINT passes = 0;
    if (m_Effect->Begin(&passes, 0) == D3D_OK) {
        if (m_Effect->BeginPass(0) == D3D_OK) {
            // Three indices make a triangle, so one particle with 4 vertices and 6 indices gives 2
            // triangles.
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(n), 0, UINT(m / 3));
            m_Effect->EndPass();
        }
        m_Effect->End();
    }

    device->SetRenderState(D3DRS_ZWRITEENABLE, savedDepthWrite);
    device->SetRenderState(D3DRS_CULLMODE, savedCull);
    device->SetVertexDeclaration(savedDeclaration);
    if (savedDeclaration) savedDeclaration->Release();
}

void SmokeRenderer_DrawCallback() {
    // The pointer is null once the renderer is destroyed, so a callback still queued then draws
    // nothing.
    if (g_SmokeRenderer != nullptr) g_SmokeRenderer->Render();
}
