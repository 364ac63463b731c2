/*
 * Builds the water grid, loads its pictures and, on each running and enabled update, turns elapsed
 * time and the game camera into state for drawing: scroll offsets, the caustics frame, matrices
 * and under-water effect positions. Ocean_Create makes the one instance and its constructor loads
 * the resources; the mesh comes separately through CreateMesh, which also creates the two effects.
 * Main takes its time step from a counter shared across the process, then refreshes the camera
 * before the projector and effects that depend on it. The vertex declaration is also process-wide
 * and is released along with the mesh buffers.
 */
#include "render/water/ocean.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/pause_mgr.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_camera_matrix.h"
#include "game/script_globals.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3dx_effect.h"
#include "platform/d3d9/d3dx_texture_file.h"
#include "platform/win32/perf_counter.h"
#include "render/water/ocean_distortion.h"
#include "render/water/water_common.h"
#include "render/water/water_reflection.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/vfx_data_files.h"
#include "xw/device/xw_device.h"

namespace {

// Set by Ocean_Create only after the constructor has returned, and cleared by the destructor.
Ocean* g_Ocean = nullptr;
IDirect3DVertexDeclaration9* g_OceanDeclaration = nullptr;
LONGLONG g_OceanPreviousCounter = 0;

constexpr int32_t kOceanCameraSlot = 9;
constexpr int32_t kUnderWaterEffectA = 0;
constexpr int32_t kUnderWaterEffectB = 23;
constexpr float kEffectBLookOffset = 5.0f;

// A component leaving (-1, 1) jumps back to 0.
void AddScroll(D3DXVECTOR2* offset, const D3DXVECTOR2& velocity, float step) {
    // The overshoot is dropped, not carried over: 0.99 plus 0.02 gives 0, not 0.01.
    offset->x += velocity.x * step;
    offset->y += velocity.y * step;
    if (offset->x >= 1.0f || offset->x <= -1.0f) offset->x = 0.0f;
    if (offset->y >= 1.0f || offset->y <= -1.0f) offset->y = 0.0f;
}

// Turns a ground-plane velocity about the Y axis. The vector goes in as a normal, so only the
// rotation part of the matrix acts, and with an angle of 0 (x, z) comes back unchanged.
D3DXVECTOR2 Rotated(const D3DXMATRIX& rotation, float x, float z) {
    const D3DXVECTOR3 direction(x, 0.0f, z);
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &direction, &rotation);
    return D3DXVECTOR2(out.x, out.z);
}

// Hangs a new effect on its own node under the scene root. The node's local reference is dropped
// here, while the effect's goes to the caller, which gives it up in RemoveUnderWaterEffects. Null
// when the root or the effect data is absent, and the users of the result check for that.
PlixEffect* CreateUnderWaterEffect(int32_t entry) {
    SceneNode* root = SceneMgr_GetRootNode();
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, entry);
    if (root == nullptr || data == nullptr) return nullptr;
    KaMatrix identity;
    D3DXMatrixIdentity(reinterpret_cast<D3DXMATRIX*>(&identity));
    auto* node = new SceneNode(root, identity);
    auto* effect = new PlixEffect(0, data);
    effect->Start();
    node->Attach(effect);
    node->Release();
    return effect;
}

}  // namespace

CausticsProjector::CausticsProjector() {
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&projection);
    D3DXMatrixIdentity(&combined);
}

void CausticsProjector::Update(const D3DXMATRIX& cameraView) {
    // The small x offset matters: straight above the origin, the line of sight would be parallel
    // to the up vector (0, 1, 0) and the look-at matrix would have no defined sideways axis.
    position = D3DXVECTOR3(-1.0f, 50.0f, 0.0f);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    const D3DXVECTOR3 toOrigin(-position.x, -position.y, -position.z);
    D3DXVec3Normalize(&direction, &toOrigin);
    D3DXMatrixLookAtRH(&view, &position, &origin, &up);
    // A square 45 degree cone. At the origin, about 50 units away, it reaches roughly 20.7 units
    // to each side of the centre.
    D3DXMatrixPerspectiveFovRH(&projection, 3.14159265f / 4.0f, 1.0f, 1.0f, 200.0f);
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &cameraView);
    // D3DX matrices act on row vectors, so the leftmost factor applies first: camera view space to
    // world, then to the projector.
    combined = inverse * view * projection;
}

Ocean::Ocean(MlTask* parent) : MlTask(parent) {
    D3DXMatrixIdentity(&m_World);
    D3DXMatrixIdentity(&m_View);
    D3DXMatrixIdentity(&m_Projection);
    m_Projector = new CausticsProjector();
    // The first update measures from a reading of 0 (one ocean per process: the same as keeping
    // the reading across oceans).
    g_OceanPreviousCounter = 0;
    LoadResources();
    // The same pair Main derives from the default wave height of 1, so the value already fits
    // before the first enabled update.
    m_ScaleHeights = D3DXVECTOR2(1.0f, 4.5f);
}

Ocean::~Ocean() {
    if (g_Ocean == this) g_Ocean = nullptr;
    ReleaseBuffers();
    WaterRelease(m_Effect);
    for (IDirect3DTexture9*& texture : m_DispMaps) WaterRelease(texture);
    for (IDirect3DTexture9*& texture : m_WaveMaps) WaterRelease(texture);
    WaterRelease(m_Fresnel);
    delete m_Projector;
    for (IDirect3DTexture9*& texture : m_Caustics) WaterRelease(texture);
    m_Caustics.clear();
    RemoveUnderWaterEffects();
    delete m_Distortion;
}

void Ocean::LoadResources() {
    m_Effect = VfxLoadEffect("fs//shader//Ocean.fx");
    // Without the effect there is nothing to look up and nothing is drawn.
    if (m_Effect != nullptr) m_Technique = m_Effect->GetTechniqueByName("WaterTech");
    IDirect3DDevice9* device = xwGetDevice();
    const char* const dispMaps[2] = {"fs\\texture\\waterdmap0.dds", "fs\\texture\\waterdmap1.dds"};
    // A map that fails to load costs only a warning, and its slot keeps the null it started with.
    for (int32_t i = 0; i < 2 && device != nullptr; ++i) {
        if (D3DXCreateTextureFromFileExA(device, VfxDataPath(dispMaps[i]).c_str(), 128, 128, 1, 0, D3DFMT_R32F,
                                         D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                         &m_DispMaps[i]) != D3D_OK)
            VoPrintWarning("%s: the displacement map could not be loaded", dispMaps[i]);
    }
    m_WaveMaps[0] = VfxLoadTexture("fs\\texture\\wave0.dds");
    m_WaveMaps[1] = VfxLoadTexture("fs\\texture\\wave1.dds");
    m_Fresnel = VfxLoadTexture("fs\\texture\\fresnel_water_linear.bmp");
    for (uint32_t i = 0; i < kCausticsCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "fs\\texture\\caustics%02u.jpg", i);
        // Pushed even when null, so that list position and caustics frame number stay equal; frame
        // 7 is always caustics07.jpg.
        m_Caustics.push_back(VfxLoadTexture(name));
        XwTexture record{};
        if (IDirect3DTexture9* texture = m_Caustics.back()) {
            record.m_TextureId = texture->Handle();
            record.m_Width = uint16_t(texture->Width());
            record.m_Height = uint16_t(texture->Height());
            record.m_Levels = uint16_t(texture->GetLevelCount());
        }
        // A picture that did not load still gets a zeroed record, which keeps this list parallel
        // to m_Caustics.
        m_CausticsRecords.push_back(record);
    }
}

void Ocean::ReleaseBuffers() {
    WaterRelease(g_OceanDeclaration);
    WaterRelease(m_VertexBuffer);
    WaterRelease(m_IndexBuffer);
}

void Ocean::RemoveUnderWaterEffects() {
    // Walks the addresses of the fields so that each can be nulled after its release; a second
    // call then finds nothing to do.
    for (PlixEffect** effect : {&m_EffectA, &m_EffectB}) {
        if (*effect == nullptr) continue;
        (*effect)->RemoveFromScene();
        (*effect)->Release();
        *effect = nullptr;
    }
}

int32_t Ocean::CreateMesh(float stepX, float stepZ, int32_t rows, int32_t columns) {
    // The script's numbers size the buffers: 16-bit indices reach 65,536 vertices.
    const int64_t vertices = int64_t(rows) * int64_t(columns);
    // The product is taken in 64 bits because 70,000 x 70,000 would overflow 32. 256 x 256 just
    // passes, 256 x 257 is refused, and a refusal leaves the existing mesh untouched.
    if (rows < 2 || columns < 2 || vertices > int64_t(kOceanMaxVertices)) {
        VoPrintError("OceanCreateOceanMesh: %d rows x %d columns refused (at least 2 x 2, at most %u vertices)", rows,
                     columns, kOceanMaxVertices);
        return 0;
    }
    // Replacing a mesh disables the ocean as destroying one does; the first mesh keeps an enable
    // the script gave before it, so that the ocean shows once its mesh exists.
    const bool replacing = m_VertexBuffer != nullptr || m_IndexBuffer != nullptr;
    const int32_t enabled = m_Enabled;
    DestroyMesh();
    if (!replacing) m_Enabled = enabled;
    m_GridStep = D3DXVECTOR2(stepX, stepZ);
    m_VertexCount = uint32_t(vertices);
    // Two triangles per grid cell: 3 rows x 4 columns have 2 x 3 cells, so 12 triangles. The index
    // buffer below takes 6 bytes for each, three 16-bit indices.
    m_PrimitiveCount = uint32_t(rows - 1) * uint32_t(columns - 1) * 2;
    IDirect3DDevice9* device = xwGetDevice();
    // By this point the old mesh is already gone, so a missing device leaves the ocean without
    // buffers.
    if (device == nullptr) return 0;
    OceanCreateDeclaration(device, &g_OceanDeclaration);
    device->CreateVertexBuffer(m_VertexCount * sizeof(OceanVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                               D3DPOOL_DEFAULT, &m_VertexBuffer, nullptr);
    device->CreateIndexBuffer(m_PrimitiveCount * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                              &m_IndexBuffer, nullptr);
    OceanGrid grid = BuildOceanGrid(uint32_t(rows), uint32_t(columns), stepX, stepZ);
    // Overwrites the texture coordinates, taking the vertices row by row. With 3 rows x 4 columns,
    // vertex 7 is row 1, column 3, giving u = 0.75 and v = 0.33.
    for (uint32_t n = 0; n < m_VertexCount; ++n) {
        // Divided by the counts, so the far edges stay below 1.
        grid.vertices[n].u = float(n % uint32_t(columns)) / float(columns);
        grid.vertices[n].v = float(n / uint32_t(columns)) / float(rows);
    }
    void* data = nullptr;
    if (m_VertexBuffer != nullptr && m_VertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD) == D3D_OK) {
        std::memcpy(data, grid.vertices.data(), grid.vertices.size() * sizeof(OceanVertex));
        m_VertexBuffer->Unlock();
    }
    if (m_IndexBuffer != nullptr && m_IndexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD) == D3D_OK) {
        std::memcpy(data, grid.indices.data(), grid.indices.size() * sizeof(uint16_t));
        m_IndexBuffer->Unlock();
    }
    // DestroyMesh above has removed any earlier pair, so these assignments do not lose a
    // reference.
    m_EffectA = CreateUnderWaterEffect(kUnderWaterEffectA);
    m_EffectB = CreateUnderWaterEffect(kUnderWaterEffectB);
    return 1;
}

void Ocean::DestroyMesh() {
    ReleaseBuffers();
    RemoveUnderWaterEffects();
    m_Enabled = 0;
}

// The base velocities are in texture units per second, turned by m_WaveRotation and scaled by
// m_WaveSpeed. Both displacement maps share one velocity, while the normal maps drift apart. At
// speed 1 and angle 0, half a second moves normal map 0 by (0.025, 0.035).
void Ocean::Scroll(float seconds) {
    D3DXMATRIX rotation;
    D3DXMatrixRotationY(&rotation, m_WaveRotation);
    const D3DXVECTOR2 normalA = Rotated(rotation, 0.05f, 0.07f);
    const D3DXVECTOR2 normalB = Rotated(rotation, -0.01f, 0.13f);
    const D3DXVECTOR2 displacement = Rotated(rotation, 0.014f, 0.05f);
    const float step = m_WaveSpeed * seconds;
    AddScroll(&m_ScrollOffsets[0], displacement, step);
    AddScroll(&m_ScrollOffsets[1], displacement, step);
    AddScroll(&m_ScrollOffsets[2], normalA, step);
    AddScroll(&m_ScrollOffsets[3], normalB, step);
}

// Puts the effect's node lookOffset units along the line of sight and upOffset units up the world
// Y axis, without turning it. Eye (0, 10, 0), target (0, 10, -8) and offsets 5 and 2 give (0, 12,
// -5). If the effect, its node or the camera is missing, the visibility also stays as it was.
void Ocean::FollowCamera(PlixEffect* effect, float lookOffset, float upOffset, int32_t visible) const {
    KaCamera* camera = CameraTable_GetCamera(kOceanCameraSlot);
    if (effect == nullptr || effect->GetNode() == nullptr || camera == nullptr) return;
    KaVector eye{}, target{};
    camera->GetPosition(&eye);
    camera->GetTarget(&target);
    D3DXVECTOR3 look(target.x - eye.x, target.y - eye.y, target.z - eye.z), unit;
    D3DXVec3Normalize(&unit, &look);
    D3DXMATRIX local;
    D3DXMatrixTranslation(&local, eye.x + unit.x * lookOffset, eye.y + unit.y * lookOffset + upOffset,
                          eye.z + unit.z * lookOffset);
    effect->GetNode()->SetLocalMatrix(*reinterpret_cast<const KaMatrix*>(&local));
    effect->m_Visible = visible;
}

void Ocean::Main() {
    if (!g_CPauseMgr.IsRunning(1)) return;
    // Both early returns leave the previous counter reading alone, so the next full update
    // measures the whole gap. The caustics still advance by one frame at most, and a scroll
    // component pushed out of range restarts at 0.
    if (m_Enabled == 0) {
        if (m_EffectA != nullptr) m_EffectA->m_Visible = 0;
        if (m_EffectB != nullptr) m_EffectB->m_Visible = 0;
        return;
    }
    LARGE_INTEGER counter{}, frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    const float seconds =
        frequency.QuadPart != 0 ? float(double(counter.QuadPart - g_OceanPreviousCounter) / double(frequency.QuadPart))
                                : 0.0f;
    g_OceanPreviousCounter = counter.QuadPart;

    // At most one caustics step per update, whatever the time step.
    m_CausticsTimer += seconds;
    // The remainder is discarded. With updates of 0.02 s and a period of 0.05 s the timer reads
    // 0.02, 0.04, 0.06, so the picture changes on every third update.
    if (m_CausticsTimer > m_CausticsPeriod) {
        m_CausticsTimer = 0.0f;
        // The mask wraps 31 to 0 and works only while kCausticsCount is a power of two.
        m_CausticsFrame = (m_CausticsFrame + 1) & (kCausticsCount - 1);
    }
    Scroll(seconds);
    // Recomputed here so that a new wave height takes effect on the next update; 0.5 gives (0.5,
    // 2.25).
    m_ScaleHeights = D3DXVECTOR2(m_WaveHeight, m_WaveHeight * 4.5f);

    // With no camera in the slot, the matrices and eye position keep their last values. m_Scale
    // stretches the grid in x and z only, leaving heights alone.
    if (KaCamera* camera = CameraTable_GetCamera(kOceanCameraSlot)) {
        D3DXMatrixScaling(&m_World, m_Scale, 1.0f, m_Scale);
        KaMatrix view;
        camera->GetViewMatrix(&view);
        m_View = *reinterpret_cast<const D3DXMATRIX*>(&view);
        MakeCameraProjectionMatrix(&m_Projection, camera);
        KaVector eye{};
        camera->GetPosition(&eye);
        m_EyePosition = D3DXVECTOR3(eye.x, eye.y, eye.z);
    }
    const D3DXVECTOR3 light(0.0f, -1.0f, -3.0f);
    D3DXVec3Normalize(&m_LightDirection, &light);

    WaterReflection* reflection = WaterReflection_Get();
    // The altitude is handed over before IsCameraBelowWater is asked, so the question never meets
    // last update's height.
    if (reflection != nullptr) reflection->SetWaterHeight(m_Altitude);
    // Needs the view matrix refreshed above; run earlier, the caustics would lag the camera by one
    // update.
    m_Projector->Update(m_View);
    // Without a reflection controller the camera counts as above water, which hides both effects.
    const int32_t below = reflection != nullptr ? reflection->IsCameraBelowWater() : 0;
    // World offsets within +-1e6; outside that a key reads 0 after one warning naming it.
    FollowCamera(m_EffectA, GetScriptGlobalNumberChecked("OCEAN_GLIMMERFIN_OFFSET_LOOK", -1.0e6f, 1.0e6f, 0.0f),
                 GetScriptGlobalNumberChecked("OCEAN_GLIMMERFIN_OFFSET_UP", -1.0e6f, 1.0e6f, 0.0f), below);
    FollowCamera(m_EffectB, kEffectBLookOffset, 0.0f, below);
    if (m_Distortion != nullptr) m_Distortion->Advance();
}

Ocean* Ocean_Get() { return g_Ocean; }

// Returns the pointer itself by reference, so a caller can create into it. ReleaseBuffers nulls or
// replaces nothing elsewhere, so a copy must not outlive the mesh.
IDirect3DVertexDeclaration9*& OceanVertexDeclaration() { return g_OceanDeclaration; }

// When an ocean exists it is returned as it is and the new parent is ignored.
MlTask* Ocean_Create(MlTask* parent) {
    if (g_Ocean == nullptr) g_Ocean = new (std::nothrow) Ocean(parent);
    return g_Ocean;
}
