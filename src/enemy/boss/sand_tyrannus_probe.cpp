// The desert boss's ground probe under a chosen bone and the camera target it gives the camera
// control manager.
#include "enemy/boss/sand_tyrannus_form.h"
#include "enemy/boss/sand_tyrannus_services.h"
#include "physics/physics_queries.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"

using namespace enemy;

namespace {

constexpr uint32_t kSandTyrannusProbeMask = 0x808000u;
constexpr float kSandTyrannusProbeTop = 200.0f;
constexpr float kSandTyrannusProbeReach = -500.0f;
constexpr int32_t kSandTyrannusGameCamera = 9;
constexpr int32_t kSandTyrannusTraceControlMode = 2;
constexpr int32_t kSandTyrannusTraceBone = 0;
constexpr int32_t kSandTyrannusTraceCamera = 2;

// Shared by every desert boss and kept between them, as the boss's probe always was.
int32_t g_SandTyrannusProbeBone = 5;

}  // namespace

int32_t SandTyrannusProbeBone() {
    return g_SandTyrannusProbeBone;
}

// Picks the bone from the phase state and attack phase, carries it into world space, then casts a
// ray down through it to find the ground. The point and height stored here are what
// UpdateCameraTrace reads, so the camera target is only as fresh as the last call.
void EnemyForm_SANDTYRANNUS::UpdateGroundProbe() {
    const int32_t phase = GetAttackPhase();
    switch (m_PhaseState) {
        case PS_TAIL1:
        case PS_PINCER:
        case PS_TAIL2:
        case PS_MORTAL:
            if (phase == AP_PINCER_STAGE2_READY1 || phase == AP_PINCER_STAGE2_READY2 || phase == AP_PINCER_STAGE2_ATTACK) {
                g_SandTyrannusProbeBone = 24;
            } else if (phase == AP_MORTAL_BLOW_ATTACK) {
                g_SandTyrannusProbeBone = 88;
            } else {
                g_SandTyrannusProbeBone = 5;
            }
            break;
        case PS_SIDE: {
            KaMatrix identity;
            KaMatrixIdentity(&identity);
            // This runs on every call in this state, so a local matrix set on the form node
            // elsewhere does not last.
            if (SceneNode* node = GetFormNode()) node->SetLocalMatrix(identity);
            g_SandTyrannusProbeBone = 64;
            break;
        }
        // Other states keep the bone chosen last, which may have been chosen by another instance.
        default:
            break;
    }
    KaMatrix bone, world;
    GetNodeMatrix(&bone, g_SandTyrannusProbeBone, 1);
    const KaMatrix boss = BossNodeWorld();
    // The bone matrix comes first and the boss matrix second; the world position is then read from
    // elements 12 to 14.
    KaMatrixMultiplyAffine(&world, &bone, &boss);
    m_ProbePoint = KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
    ContactFilterNotMe filter(kSandTyrannusProbeMask, nullptr);
    Contact hit{};
    // The start height is fixed, not taken from the bone: a bone at (30, 80, -12) is probed from
    // (30, 200, -12). A miss keeps the previous ground height.
    if (PhysicsWorld_RayTest(D3DXVECTOR3(m_ProbePoint.x, kSandTyrannusProbeTop, m_ProbePoint.z),
                             D3DXVECTOR3(0.0f, kSandTyrannusProbeReach, 0.0f), &filter, &hit))
        m_GroundHeight = hit.point.y;
}

void EnemyForm_SANDTYRANNUS::UpdateCameraTrace() {
    SandTyrannusCameraTrace* trace = m_CameraTrace.get();
    if (trace == nullptr || GetAttackPhase() == AP_UNDEFINED) return;
    if (CamCtrlMgr_GetControlMode() != kSandTyrannusTraceControlMode) return;
    // When tracing is off, the stored target stays as it was but is still handed on below, so the
    // camera holds its last point.
    if (trace->enabled) {
        if (trace->mode == kSandTyrannusTraceBone) {
            // The target freezes while the boss is invisible.
            if (GetAttackPhase() != AP_INVISIBLE) {
                trace->target = m_ProbePoint;
                // A bone below ground is lifted to it: height -40 over ground at 10 gives 10.
                if (trace->target.y < m_GroundHeight) trace->target.y = m_GroundHeight;
            }
        } else if (trace->mode == kSandTyrannusTraceCamera) {
            if (KaCamera* camera = CameraTable_GetCamera(kSandTyrannusGameCamera)) {
                KaVector eye, look;
                camera->GetPosition(&eye);
                camera->GetTarget(&look);
                // Mirrors the look point through the eye. Eye (0, 10, 0) looking at (0, 8, 20)
                // gives (0, 12, -20), behind the camera.
                trace->target = KaVector{2.0f * eye.x - look.x, 2.0f * eye.y - look.y, 2.0f * eye.z - look.z, 1.0f};
            }
        }
    }
    CamCtrlMgr_AddTarget(trace->target.x, trace->target.y, trace->target.z, trace->target.w, 0);
}

void SandTyrannus_UpdateCameraTrace() {
    if (g_SandTyrannusForm != nullptr) g_SandTyrannusForm->UpdateCameraTrace();
}
