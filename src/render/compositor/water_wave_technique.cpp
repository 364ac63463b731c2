/*
 * Draws ripples centred on world points and keeps their values in step with the shader.
 * WaterWave_Add hands a request to the live pass through g_WaterWavePass, and the pass stores it
 * in a free slot. UpdateConstants then projects and ages each busy slot, and SetupInputs copies
 * the values to wherever the shader's constants are registered. Projection uses the display size
 * that the pass's constructor records, so a pass must exist before positions mean anything. A
 * ripple frees its own slot when its phase reaches the end.
 */
#include "render/compositor/water_wave_technique.h"

#include <cstring>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "platform/d3d9/d3dx_math.h"
#include "render/compositor/composition_indexed_names.h"
#include "render/compositor/composition_pass_targets.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"

WaterWavePass* g_WaterWavePass = nullptr;

namespace {

constexpr int32_t kWaterWaveGameCameraSlot = 9;
// Camera angles count 65536 units to a full turn: 8192 units give about 0.785 radians, or 45
// degrees.
constexpr float kWaterWaveAngleToRadians = 6.2831855f / 65536.0f;

WaterWaveScreen g_WaterWaveScreen{0.0f, 0.0f};

// The Data fields of one slot in their shader order.
float* WaterWaveDataField(WaterWaveRipple& r, int32_t field) {
    // This order is not the struct's: paramA comes before paramB here but after it in memory, so
    // the fields are named one by one. The index must be 0 to 6.
    float* const fields[7] = {&r.phase, &r.endPhase, &r.screenX, &r.screenY, &r.depth, &r.paramA, &r.paramB};
    return fields[field];
}

void WaterWaveProject(WaterWaveRipple& r, KaCamera* camera) {
    D3DXMATRIX projection, view;
    D3DXMatrixPerspectiveFovRH(&projection, static_cast<float>(camera->GetFovy()) * kWaterWaveAngleToRadians,
                               camera->GetAspect(), camera->GetNear(), camera->GetFar());
    static_assert(sizeof view == sizeof(KaMatrix));
    view = D3DXMATRIX(camera->GetViewMatrixPtr()->m);
    const D3DXVECTOR4 world(r.worldX, r.worldY, r.worldZ, 1.0f);
    D3DXVECTOR4 eye, clip;
    D3DXVec4Transform(&eye, &world, &view);
    D3DXVec4Transform(&clip, &eye, &projection);
    // Maps the -1 to 1 range after the divide onto pixels: 0.5 on a 1280 wide display gives 1280 *
    // 1.5 * 0.5 = 960.
    r.screenX = g_WaterWaveScreen.width * (clip.x / clip.w + 1.0f) * 0.5f;
    // Y is turned over because screen rows grow downwards: 0.5 on a 720 high display gives row
    // 180, not 540.
    r.screenY = g_WaterWaveScreen.height * (1.0f - (clip.y / clip.w + 1.0f) * 0.5f);
    r.depth = clip.z / clip.w;
}

}  // namespace

WaterWaveScreen WaterWave_GetScreen() {
    return g_WaterWaveScreen;
}

void WaterWave_ResetScreenForTest() {
    g_WaterWaveScreen = {0.0f, 0.0f};
}

WaterWavePass::WaterWavePass(CompositionTechnique* technique) : CompositionPass(technique, 0) {
    SetPixelShaderSource("WaterWave", "main");
    const CompositionDisplaySize display = CompositionGetDisplaySize();
    g_WaterWaveScreen = {static_cast<float>(display.width), static_cast<float>(display.height)};
    RegisterPixelConstant("ScreenWidth", &g_WaterWaveScreen.width);
    RegisterPixelConstant("ScreenHeight", &g_WaterWaveScreen.height);
    // Seven constants per slot: Data[9] is slot 1, field 2, its screenX. The registered addresses
    // lie inside m_Ripples, so the slots must stay where they are while the pass lives.
    for (int32_t k = 0; k < kWaterWaveDataConstants; ++k)
        RegisterPixelConstant(CompositionIndexedName("Data[%d]", k).c_str(),
                              WaterWaveDataField(m_Ripples[k / 7], k % 7));
    g_WaterWavePass = this;
}

WaterWavePass::~WaterWavePass() {
    // If a newer pass has already taken the pointer, destroying the older one leaves it alone.
    if (g_WaterWavePass == this) g_WaterWavePass = nullptr;
}

int32_t WaterWavePass::Add(float x, float y, float z, float endPhase, float startSpeed, float acceleration,
                           float paramA, float paramB) {
    for (int32_t slot = 0; slot < kWaterWaveSlots; ++slot) {
        WaterWaveRipple& r = m_Ripples[slot];
        if (r.free == 0) continue;
        r.worldX = x;
        r.worldY = y;
        r.worldZ = z;
        r.endPhase = endPhase;
        r.startSpeed = startSpeed;
        r.speed = startSpeed;
        r.acceleration = acceleration;
        r.paramA = paramA;
        r.paramB = paramB;
        // The phase is not set here: a free slot already holds 0, from its initial value or from
        // the reset at the end of its last ripple.
        r.free = 0;
        return slot;
    }
    return -1;
}

void WaterWavePass::UpdateRipples() {
    if (!g_CPauseMgr.IsRunning(1)) return;
    KaCamera* camera = CameraTable_GetCamera(kWaterWaveGameCameraSlot);
    const float dt = FrameTimer_GetDeltaNOGS();
    for (WaterWaveRipple& r : m_Ripples) {
        if (r.free != 0) continue;
        // Nothing culls a centre behind the camera: the projection gives it a position anyway.
        if (camera != nullptr) WaterWaveProject(r, camera);
        // The phase moves by the old speed before the speed grows. With the default values and a
        // delta of 1 it goes 0.03, 0.069, 0.117 and passes 0.45 on the eighth update.
        r.phase += dt * r.speed;
        r.speed += dt * r.acceleration;
        if (r.phase >= r.endPhase) {
            // Constants are fed from free slots too, so an ended ripple must not leave its last
            // phase behind. Depth 1 is the far plane.
            r.phase = 0.0f;
            r.speed = r.startSpeed;
            r.depth = 1.0f;
            r.free = 1;
        }
    }
}

void WaterWavePass::UpdateConstants() {
    // Must come before the base call, so that this frame's positions and phases are the ones
    // handed on.
    UpdateRipples();
    CompositionPass::UpdateConstants();
}

void WaterWavePass::SetupInputs() {
    CompositionAddChannelColour(this, GetInputChannel());
    CompositionAddChannelDepth(this, 11);
    // The flag is needed beside the count, because a count of 0 would match the initial
    // m_TargetsAt before any lookup was made.
    if (!m_TargetsValid || m_TargetsAt != GetConstantChanges()) {
        m_Targets[0] = FindPixelConstant("ScreenWidth");
        m_Targets[1] = FindPixelConstant("ScreenHeight");
        for (int32_t k = 0; k < kWaterWaveDataConstants; ++k)
            m_Targets[2 + k] = FindPixelConstant(CompositionIndexedName("Data[%d]", k).c_str());
        m_TargetsAt = GetConstantChanges();
        m_TargetsValid = true;
    }
    // Each value goes to the location its name is registered to; one registered to its own
    // source already holds it.
    for (int32_t i = 0; i < kConstants; ++i) {
        const float* source = ConstantSource(i);
        if (m_Targets[i] != nullptr && m_Targets[i] != source) std::memcpy(m_Targets[i], source, sizeof(float));
    }
}

const float* WaterWavePass::ConstantSource(int32_t i) {
    // The order must match the one SetupInputs fills m_Targets in: 0 and 1 are the screen size,
    // and 12 is Data[10], slot 1's screenY.
    if (i < 2) return i == 0 ? &g_WaterWaveScreen.width : &g_WaterWaveScreen.height;
    return WaterWaveDataField(m_Ripples[(i - 2) / 7], (i - 2) % 7);
}

bool WaterWavePass::HasBusySlot() const {
    for (const WaterWaveRipple& r : m_Ripples)
        if (r.free == 0) return true;
    return false;
}

bool WaterWaveTechnique::IsIdle() const {
    // With no last pass, or one of another type, the technique counts as not idle.
    const auto* pass = dynamic_cast<const WaterWavePass*>(GetLastPass());
    return pass != nullptr && !pass->HasBusySlot();
}

void WaterWaveTechnique::BuildPasses() {
    const CompositionDisplaySize d = CompositionGetDisplaySize();
    CompositionAppendPasses(this, {{new WaterWavePass(this), 25, 20, d.width, d.height}});
}

namespace {
std::vector<WaterWaveAddCall>* g_RecordedAdds = nullptr;
}  // namespace

void WaterWave_RecordAddsForTest(std::vector<WaterWaveAddCall>* calls) {
    g_RecordedAdds = calls;
}

int32_t WaterWave_Add(float x, float y, float z, float endPhase, float startSpeed, float acceleration,
                      float paramA, float paramB) {
    if (g_RecordedAdds != nullptr)
        g_RecordedAdds->push_back(WaterWaveAddCall{x, y, z, endPhase, startSpeed, acceleration, paramA, paramB});
    if (g_WaterWavePass == nullptr) return 0;
    return g_WaterWavePass->Add(x, y, z, endPhase, startSpeed, acceleration, paramA, paramB) >= 0 ? 0 : -1;
}

// Drops the result, so a caller that must know whether all slots were busy needs WaterWave_Add
// instead.
void WaterWaveBuild(float x, float y, float z, float endPhase, float startSpeed, float acceleration,
                    float paramA, float paramB) {
    WaterWave_Add(x, y, z, endPhase, startSpeed, acceleration, paramA, paramB);
}
