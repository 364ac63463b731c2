/*
 * Draws a wide water surface by casting a screen-shaped grid of rays from the camera onto a
 * horizontal plane each frame. Pre creates the buffers, Main casts the grid and fills them, and
 * Draw queues a callback that leads to Render. Render advances the wave timers, renders a height
 * map, derives a normal map from it, and then draws the grid with both. The single instance sits
 * in g_InfiniteOcean, through which the free functions and the callback reach it. m_Visible, set
 * in Main, decides whether Draw and Render do anything.
 */
#include "render/water/infinite_ocean.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/frame_timer.h"
#include "framework/base/vo_debug.h"
#include "game/game_camera_matrix.h"
#include "game/script_globals.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_effect.h"
#include "platform/d3d9/d3dx_mesh.h"
#include "platform/d3d9/d3dx_texture_file.h"
#include "render/render_channel_services.h"
#include "render/water/water_common.h"
#include "render/water/water_reflection.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/vfx_data_files.h"
#include "xw/device/xw_device.h"

namespace {

InfiniteOcean* g_InfiniteOcean = nullptr;
// Held at file level, yet created by an ocean's CreateBuffers and released by its destructor, so
// it lives and dies with the one instance.
IDirect3DVertexDeclaration9* g_InfiniteOceanDeclaration = nullptr;

constexpr int32_t kInfiniteOceanCameraSlot = 9;
constexpr int32_t kInfiniteOceanChannel = 11;
constexpr uint16_t kInfiniteOceanSortGroup = 1;
constexpr float kForcedRayY = 0.0001f;

}  // namespace

InfiniteOcean::InfiniteOcean(MlTask* parent) : MlTask(parent) {
    LoadResources();
    m_PlaneHeight = 50.0f;
    m_FovScale = 1.3f;
    // Read and kept; the grid is always cast from the camera's own view.
    // A world length within [0, 1e7]; outside it the key reads 0 after one warning naming it.
    m_FixLength = GetScriptGlobalNumberChecked("INFINITE_OCEAN_FIX_LENGTH", 0.0f, 1.0e7f, 0.0f);
}

InfiniteOcean::~InfiniteOcean() {
    if (g_InfiniteOcean == this) g_InfiniteOcean = nullptr;
    WaterRelease(g_InfiniteOceanDeclaration);
    WaterRelease(m_VertexBuffer);
    WaterRelease(m_IndexBuffer);
    WaterRelease(m_Quad);
    WaterRelease(m_WhiteNoise);
    WaterRelease(m_HeightMap);
    WaterRelease(m_NormalMap);
    WaterRelease(m_EnvMap);
    // Released here too: it would leak at every destruction otherwise.
    WaterRelease(m_Effect);
    m_Grid.clear();
}

void InfiniteOcean::LoadResources() {
    IDirect3DDevice9* device = xwGetDevice();
    if (device != nullptr) {
        // Render targets have to live in the default pool. The size of 64 matches the height-map
        // size DrawWavePass hands to the effect, so change both together.
        device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT, &m_HeightMap,
                              nullptr);
        device->CreateTexture(UINT(m_NormalMapWidth), UINT(m_NormalMapHeight), 0,
                              D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8B8G8R8, D3DPOOL_DEFAULT,
                              &m_NormalMap, nullptr);
        const char* cube = "fs\\texture\\cubemap-evul.dds";
        if (D3DXCreateCubeTextureFromFileA(device, VfxDataPath(cube).c_str(), &m_EnvMap) != D3D_OK)
            VoPrintWarning("%s: the cube texture could not be loaded", cube);
    }
    m_WhiteNoise = VfxLoadTexture("fs\\texture\\whitenoise.bmp");
    m_Effect = VfxLoadEffect("fs//shader//InfiniteOcean.fx");
}

void InfiniteOcean::CreateBuffers() {
    IDirect3DDevice9* device = xwGetDevice();
    if (device == nullptr) return;
    m_Rows = m_Columns = kGridSide;
    m_VertexCount = m_Rows * m_Columns;
    // Two triangles per cell: a 3 by 3 grid has 9 vertices, 4 cells and 8 triangles. The index
    // buffer then needs 8 * 3 indices of 2 bytes, hence the 6 bytes per triangle below.
    m_PrimitiveCount = (m_Rows - 1) * (m_Columns - 1) * 2;
    // A filled grid also tells Pre that creation was already attempted, even if the device refused
    // a buffer.
    m_Grid.assign(m_VertexCount, OceanVertex{});
    OceanCreateDeclaration(device, &g_InfiniteOceanDeclaration);
    device->CreateVertexBuffer(m_VertexCount * sizeof(OceanVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                               D3DPOOL_DEFAULT, &m_VertexBuffer, nullptr);
    device->CreateIndexBuffer(m_PrimitiveCount * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                              &m_IndexBuffer, nullptr);
    m_Quad = OceanCreateQuadMesh(device);
}

void InfiniteOcean::Pre() {
    // Once per ocean (the buffers belong to it), so a new ocean builds its own.
    if (m_VertexBuffer == nullptr && m_Grid.empty()) CreateBuffers();
}

// Follows the ray from origin towards end to the height m_PlaneHeight. With the plane at 50, a
// camera at 150 and unit.y = -0.5, t = (50 - 150) / -0.5 = 200, and the point lies at 150 - 100 =
// 50. From below, s negates both numerator and denominator, so t comes out the same way. The
// result stays at the world origin if the ray is exactly level or t is not positive.
D3DXVECTOR3 InfiniteOcean::IntersectWaterPlane(const D3DXVECTOR3& origin, const D3DXVECTOR3& end) const {
    D3DXVECTOR3 d(end.x - origin.x, end.y - origin.y, end.z - origin.z);
    const bool below = m_CameraBelowWater != 0;
    // Rays pointing away from the water would never reach the plane; turning them slightly towards
    // it puts their vertices at a great distance in front of the camera.
    if (!below && d.y > 0.0f) d.y = -kForcedRayY;
    if (below && d.y < 0.0f) d.y = kForcedRayY;
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &d);
    const float s = below ? -1.0f : 1.0f;
    const float denominator = s * unit.y;
    D3DXVECTOR3 result(0.0f, 0.0f, 0.0f);
    if (std::fabs(denominator) > 0.0f) {
        float t = (s * m_PlaneHeight - s * origin.y) / denominator;
        if (t > 0.0f) {
            // Nearly level rays give huge distances. A capped point stops short of the plane, at
            // roughly the camera's height for such a ray.
            t = std::min(t, kRayLengthCap);
            result = D3DXVECTOR3(origin.x + t * unit.x, origin.y + t * unit.y, origin.z + t * unit.z);
        }
    }
    return result;
}

void InfiniteOcean::CastGrid(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
    // Maps u and v from 0..1 to clip space -1..1, for instance u = 0.25 to 2 * 0.25 - 1 = -0.5.
    // The offsets sit in the fourth row because vectors are rows here.
    D3DXMATRIX range;
    D3DXMatrixIdentity(&range);
    range._11 = 2.0f;
    range._22 = 2.0f;
    range._41 = -1.0f;
    range._42 = -1.0f;
    D3DXMATRIX inverseProjection, inverseView;
    D3DXMatrixInverse(&inverseProjection, nullptr, &projection);
    D3DXMatrixInverse(&inverseView, nullptr, &view);
    // Row vectors apply the leftmost matrix first: to clip space, then back through the
    // projection, then back through the view into world space.
    const D3DXMATRIX unproject = range * inverseProjection * inverseView;
    for (uint32_t i = 0; i < m_Rows; ++i) {
        for (uint32_t j = 0; j < m_Columns; ++j) {
            const float u = float(j) / float(m_Columns - 1), v = float(i) / float(m_Rows - 1);
            // Depth 1 is the far plane, so each ray runs from the camera through a far-plane
            // point.
            const D3DXVECTOR4 screen(u, v, 1.0f, 1.0f);
            D3DXVECTOR4 q;
            D3DXVec4Transform(&q, &screen, &unproject);
            const D3DXVECTOR3 farPoint(q.x / q.w, q.y / q.w, q.z / q.w);
            const D3DXVECTOR3 p = IntersectWaterPlane(m_CameraPosition, farPoint);
            m_Grid[size_t(i) * m_Columns + j] = {p.x, p.y, p.z, u, v};
        }
    }
}

void InfiniteOcean::Main() {
    if (m_Enabled == 0) return;
    KaCamera* camera = CameraTable_GetCamera(kInfiniteOceanCameraSlot);
    if (camera == nullptr) return;
    KaVector eye{};
    camera->GetPosition(&eye);
    m_CameraPosition = D3DXVECTOR3(eye.x, eye.y, eye.z);
    // Must be set before CastGrid, which reads it through IntersectWaterPlane. An eye exactly at
    // the plane height counts as above.
    m_CameraBelowWater = m_PlaneHeight > eye.y ? 1 : 0;
    if (WaterReflection* reflection = WaterReflection_Get()) reflection->SetWaterHeight(m_PlaneHeight);
    // Close to the plane, the ocean is skipped for the frame: with the plane at 50, any eye height
    // from 49 to 51 hides it. The reflection has already received its height by then.
    if (m_PlaneHeight - 1.0f <= eye.y && eye.y <= m_PlaneHeight + 1.0f) {
        m_Visible = 0;
        return;
    }
    m_Visible = 1;
    if (m_Grid.empty()) return;
    // The grid is cast with a field of view widened by m_FovScale: at 1.3, a 40 degree camera
    // casts over 52 degrees. Render builds its projection from the camera without that factor, so
    // the grid reaches past the screen edges.
    D3DXMATRIX casting;
    D3DXMatrixPerspectiveFovRH(&casting, float(camera->GetFovy()) * kWaterAngleUnitsToRadians * m_FovScale,
                               camera->GetAspect(), camera->GetNear(), camera->GetFar());
    CastGrid(WaterViewOf(camera), casting);
    void* data = nullptr;
    if (m_VertexBuffer != nullptr && m_VertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD) == D3D_OK) {
        std::memcpy(data, m_Grid.data(), m_Grid.size() * sizeof(OceanVertex));
        m_VertexBuffer->Unlock();
    }
    if (m_IndexBuffer != nullptr && m_IndexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD) == D3D_OK) {
        auto* out = static_cast<uint16_t*>(data);
        for (uint32_t i = 0; i + 1 < m_Rows; ++i) {
            for (uint32_t j = 0; j + 1 < m_Columns; ++j) {
                const uint32_t k = i * m_Columns + j, c = m_Columns;
                // Both triangles share the diagonal from k to k + c + 1: with 4 columns, cell 0
                // gives 0, 4, 5 and 0, 5, 1. Indices are 16 bits wide, so the grid may not exceed
                // 65536 vertices, or 256 per side.
                const uint32_t cell[6] = {k, k + c, k + c + 1, k, k + c + 1, k + 1};
                for (uint32_t index : cell) *out++ = uint16_t(index);
            }
        }
        m_IndexBuffer->Unlock();
    }
}

void InfiniteOcean::Draw() {
    if (m_Enabled == 0 || m_Visible == 0 || m_VertexBuffer == nullptr || m_IndexBuffer == nullptr) return;
    if (KaEnv* env = RenderChannel_GetEnv(kInfiniteOceanChannel)) env->CopyAttrOnWrite()->layer = kInfiniteOceanSortGroup;
    RenderChannel_QueueCallbackBatch(kInfiniteOceanChannel, 1, InfiniteOcean_DrawCallback);
}

void InfiniteOcean::DrawWavePass(IDirect3DDevice9* device, IDirect3DTexture9* target, UINT pass) {
    IDirect3DSurface9* saved = nullptr;
    IDirect3DSurface9* surface = nullptr;
    device->GetRenderTarget(0, &saved);
    if (target != nullptr && target->GetSurfaceLevel(0, &surface) == D3D_OK) {
        device->SetRenderTarget(0, surface);
        surface->Release();
    }
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ID3DXEffect* e = m_Effect;
    e->BeginPass(pass);
    // Pass 0 turns white noise into the height map, and the other pass reads that height map to
    // make normals, so pass 0 has to run first.
    if (pass == 0) {
        e->SetTexture(WaterParameter(e, "gWhiteNoiseMap"), m_WhiteNoise);
        e->SetFloat(WaterParameter(e, "gHeightMapWidth"), 64.0f);
        e->SetFloat(WaterParameter(e, "gHeightMapHeight"), 64.0f);
        e->SetFloat(WaterParameter(e, "gWhiteNoiseMapWidth"), 32.0f);
        e->SetFloat(WaterParameter(e, "gWhiteNoiseMapHeight"), 32.0f);
        e->SetFloat(WaterParameter(e, "gWhiteNoiseMapDepth"), 128.0f);
    } else {
        e->SetTexture(WaterParameter(e, "gHeightMap"), m_HeightMap);
        e->SetFloat(WaterParameter(e, "gNormalMapWidth"), m_NormalMapWidth);
        e->SetFloat(WaterParameter(e, "gNormalMapHeight"), m_NormalMapHeight);
        e->SetFloat(WaterParameter(e, "gWaveWidth"), m_WaveWidth);
        e->SetFloat(WaterParameter(e, "gWaveHeight"), m_WaveHeight);
        e->SetFloat(WaterParameter(e, "gWaveDepth"), m_WaveDepth);
    }
    e->SetFloat(WaterParameter(e, "gTimer"), m_Timer);
    if (m_Quad != nullptr) m_Quad->DrawSubset(0);
    e->EndPass();
    device->SetRenderTarget(0, saved);
    if (saved != nullptr) saved->Release();
}

void InfiniteOcean::Render() {
    IDirect3DDevice9* device = xwGetDevice();
    KaCamera* camera = CameraTable_GetCamera(kInfiniteOceanCameraSlot);
    if (m_Enabled == 0 || m_Visible == 0 || m_VertexBuffer == nullptr || m_IndexBuffer == nullptr ||
        device == nullptr)
        return;
    const float delta = FrameTimer_GetDeltaGS();
    // Time moves on even if the effect or camera is missing, but stands still while the ocean is
    // hidden or disabled, because of the return above.
    m_Timer += delta * m_TimerSpeed;
    m_UVOffsetX += delta * m_UVSpeedX;
    m_UVOffsetY += delta * m_UVSpeedY;
    if (m_Effect == nullptr || camera == nullptr) return;

    IDirect3DVertexDeclaration9* savedDeclaration = nullptr;
    device->GetVertexDeclaration(&savedDeclaration);
    device->SetVertexDeclaration(g_InfiniteOceanDeclaration);
    ID3DXEffect* e = m_Effect;
    UINT passes = 0;
    // With flags 0 the effect saves the device state it changes and End restores it, so a
    // successful Begin must reach End.
    if (e->Begin(&passes, 0) == D3D_OK) {
        DrawWavePass(device, m_HeightMap, 0);
        DrawWavePass(device, m_NormalMap, 1);
        // Pass 2 draws the surface seen from above, pass 3 from below.
        m_LastSurfacePass = m_CameraBelowWater != 0 ? 3 : 2;
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        if (e->BeginPass(UINT(m_LastSurfacePass)) == D3D_OK) {
            // Set again because drawing the quad mesh in DrawWavePass binds the mesh's own
            // declaration, stream and indices.
            device->SetVertexDeclaration(g_InfiniteOceanDeclaration);
            device->SetStreamSource(0, m_VertexBuffer, 0, sizeof(OceanVertex));
            device->SetIndices(m_IndexBuffer);
            D3DXMATRIX world, inverse, transposedInverse, projection;
            D3DXMatrixIdentity(&world);
            const D3DXMATRIX view = WaterViewOf(camera);
            MakeCameraProjectionMatrix(&projection, camera);
            const D3DXMATRIX worldView = world * view, worldViewProjection = worldView * projection;
            D3DXMatrixInverse(&inverse, nullptr, &world);
            D3DXMatrixTranspose(&transposedInverse, &inverse);
            e->SetMatrix(WaterParameter(e, "gWVP"), &worldViewProjection);
            e->SetMatrix(WaterParameter(e, "gWV"), &worldView);
            e->SetMatrix(WaterParameter(e, "gTransInvW"), &transposedInverse);
            KaVector eye{};
            camera->GetPosition(&eye);
            const float eyePosition[3] = {eye.x, eye.y, eye.z};
            e->SetFloatArray(WaterParameter(e, "gEyePos"), eyePosition, 3);
            e->SetTexture(WaterParameter(e, "gHeightMap"), m_HeightMap);
            e->SetTexture(WaterParameter(e, "gNormalMap"), m_NormalMap);
            e->SetTexture(WaterParameter(e, "gEnvMap"), m_EnvMap);
            e->SetTexture(WaterParameter(e, "gRefractMap"), WaterChannelTexture(kWaterRefractionChannel));
            e->SetFloat(WaterParameter(e, "gWaveWidth"), m_WaveWidth);
            e->SetFloat(WaterParameter(e, "gWaveHeight"), m_WaveHeight);
            e->SetFloat(WaterParameter(e, "gWaveDepth"), m_WaveDepth);
            e->SetFloat(WaterParameter(e, "gWaveUVOffsetX"), m_UVOffsetX);
            e->SetFloat(WaterParameter(e, "gWaveUVOffsetY"), m_UVOffsetY);
            e->SetFloatArray(WaterParameter(e, "gWaterColor"), m_WaterColor, 3);
            const float sun[3] = {m_SunColor[0] * m_SunIntensity, m_SunColor[1] * m_SunIntensity,
                                  m_SunColor[2] * m_SunIntensity};
            e->SetFloatArray(WaterParameter(e, "gSunColor"), sun, 3);
            e->SetFloat(WaterParameter(e, "gShiness"), m_Shininess);
            e->SetFloat(WaterParameter(e, "gTimer"), m_Timer);
            WaterSetFogParameters(e, WaterParameter(e, "gFogFar"), WaterParameter(e, "gFogScale"),
                                  WaterParameter(e, "gFogColor"));
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_VertexCount, 0, m_PrimitiveCount);
            e->EndPass();
        }
        e->End();
    }
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetVertexDeclaration(savedDeclaration);
    if (savedDeclaration != nullptr) savedDeclaration->Release();
}

InfiniteOcean* InfiniteOcean_Get() { return g_InfiniteOcean; }

MlTask* InfiniteOcean_Create(MlTask* parent) {
    // A second call returns the existing ocean and ignores its parent; a failed allocation returns
    // null.
    if (g_InfiniteOcean == nullptr) g_InfiniteOcean = new (std::nothrow) InfiniteOcean(parent);
    return g_InfiniteOcean;
}

// Moves the water plane, not the wave size; the next Main that runs casts the grid at the new
// height.
void InfiniteOceanAmplitudeSet(float value) {
    if (g_InfiniteOcean != nullptr) g_InfiniteOcean->m_PlaneHeight = value;
}

void InfiniteOceanSetEnable(bool flag) { InfiniteOcean_SetEnable(flag ? 1 : 0); }

void InfiniteOceanSetEnableAvoidBlackBoarder(bool flag) {
    if (g_InfiniteOcean == nullptr) return;
    if (WaterReflection* reflection = WaterReflection_Get()) reflection->SetAvoidBlackBorder(flag ? 1 : 0);
}

void InfiniteOceanWaveSet(float width, float height, float depth, float uvSpeedX, float uvSpeedY) {
    if (g_InfiniteOcean == nullptr) return;
    g_InfiniteOcean->m_WaveWidth = width;
    g_InfiniteOcean->m_WaveHeight = height;
    g_InfiniteOcean->m_WaveDepth = depth;
    g_InfiniteOcean->m_UVSpeedX = uvSpeedX;
    g_InfiniteOcean->m_UVSpeedY = uvSpeedY;
}

// Any value but 0 enables. Disabling stops Main as well, so the grid and m_Visible keep their last
// state.
void InfiniteOcean_SetEnable(int32_t value) {
    if (g_InfiniteOcean != nullptr) g_InfiniteOcean->m_Enabled = value;
}

void InfiniteOcean_UpdateWaterReflection() {
    WaterReflection* reflection = WaterReflection_Get();
    if (g_InfiniteOcean != nullptr && reflection != nullptr) reflection->Update();
}

void InfiniteOcean_DrawCallback() {
    // The callback carries no object, and the ocean may have been destroyed between queueing and
    // drawing, hence the test.
    if (g_InfiniteOcean != nullptr) g_InfiniteOcean->Render();
}
