/*
 * Keeps a small table of mirrors and steers one camera and one render channel for each. Add fills
 * a slot and creates its target, Main recomputes the slot cameras from the game camera, and Draw
 * lays the image of type 0 slots over channel 11. Active means that the slot is in use; enabled
 * only pauses it without giving up its target. The free functions at the end forward to the
 * manager registered by the constructor and return 0 while there is none.
 */
#include "render/water/reflect_mgr.h"

#include <cmath>
#include <new>

#include "app/display_mode.h"
#include "framework/geometry/vo_geometry.h"
#include "render/light/fog_mgr.h"
#include "render/light_mgr.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "scenegfx/screen/ka_screen.h"

namespace {

// The manager constructed last. The destructor clears it only if it still points to that object,
// so destroying an older manager does not unregister a newer one.
CReflectMgr* g_ReflectMgr = nullptr;
constexpr int32_t kReflectGameCameraSlot = 9;

KaVector ReflectVec(const float v[4]) { return {v[0], v[1], v[2], v[3]}; }

// Stores the normal at unit length, which the mirror formula relies on; with a longer one the
// reflection would overshoot. The fourth component stays out of the length and is kept as given:
// (0, 2, 0, 5) becomes (0, 1, 0, 5).
void ReflectStorePlane(ReflectSlot& slot, const ReflectPlane& plane) {
    for (int32_t i = 0; i < 4; ++i) slot.point[i] = plane.point[i];
    KaVector normal = ReflectVec(plane.normal), unit{};
    normal.w = 0.0f;
    KaVecNormalize(&unit, &normal);
    slot.normal[0] = unit.x;
    slot.normal[1] = unit.y;
    slot.normal[2] = unit.z;
    slot.normal[3] = plane.normal[3];
}

float ReflectDot3(const KaVector& a, const KaVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v - 2 ((v - p) . n) n over three components.
KaVector ReflectMirror(const KaVector& v, const KaVector& p, const KaVector& n) {
    // With p = (0, 1, 0), n = (0, 1, 0) and v = (2, 4, 0), d is (2, 3, 0) and k is 6, giving (2,
    // -2, 0): three above the plane becomes three below.
    const KaVector d{v.x - p.x, v.y - p.y, v.z - p.z, 0.0f};
    const float k = 2.0f * ReflectDot3(d, n);
    return {v.x - k * n.x, v.y - k * n.y, v.z - k * n.z, v.w};
}

// Takes the size of channel 11's screen, or the display mode's size when that channel has no
// environment or screen.
void ReflectScreenSize(int32_t* w, int32_t* h) {
    KaEnv* main = RenderChannel_GetEnv(11);
    if (main != nullptr && main->GetScreen() != nullptr) {
        *w = int32_t(main->GetScreen()->GetWidth());
        *h = int32_t(main->GetScreen()->GetHeight());
        return;
    }
    uint32_t dw = 0, dh = 0;
    App_GetDisplayModeSize(&dw, &dh);
    *w = int32_t(dw);
    *h = int32_t(dh);
}

// The game camera's eye, target and up: the camera control's copies, or the camera's own while
// no camera control answers.
bool ReflectGameView(KaCamera* game, KaVector* eye, KaVector* target, KaVector* up) {
    // All three answers are needed. If one is missing, the fallback overwrites all three, so eye,
    // target and up never come from different sources.
    if (CamCtrlMgr_GetCameraPos(eye) != 0 && CamCtrlMgr_GetTargetPos(target) != 0 && CamCtrlMgr_GetUpVector(up) != 0)
        return true;
    game->GetPosition(eye);
    game->GetTarget(target);
    game->GetUpVector(up);
    return true;
}

}  // namespace

CReflectMgr::CReflectMgr(MlTask* parent) : MlTask(parent) { g_ReflectMgr = this; }

// Removing the slots first destroys the render targets and clears the channel lights of those
// still active.
CReflectMgr::~CReflectMgr() {
    for (int32_t slot = 0; slot < kReflectSlotCount; ++slot) Remove(slot);
    if (g_ReflectMgr == this) g_ReflectMgr = nullptr;
}

int32_t CReflectMgr::Add(const ReflectPlane* plane, int32_t slot, int32_t channel, int32_t cameraSlot, int32_t type,
                         int32_t userValue) {
    if (slot < 0 || slot >= kReflectSlotCount || plane == nullptr) return 0;
    if (type < 0 || type > 5) return 0;
    ReflectSlot& s = m_Slots[slot];
    // Must happen before the fields are overwritten, because Remove needs the old channel to
    // destroy its target and clear its lights.
    if (s.active != 0) Remove(slot);
    s.active = 1;
    s.enabled = 1;
    ReflectStorePlane(s, *plane);
    s.type = type;
    s.cameraSlot = cameraSlot;
    s.channel = channel;
    s.userValue = userValue;
    LightMgr_ApplySceneToChannel(4, channel);
    // Without an environment or screen the set-up marks the slot inactive again. If only the
    // camera is missing, the result is also 0 but the slot stays active with its target, so it
    // still has to be removed.
    return SetupTarget(slot);
}

// Returns 1 for an unused or out-of-range slot too, so the result does not tell whether anything
// was removed.
int32_t CReflectMgr::Remove(int32_t slot) {
    if (slot < 0 || slot >= kReflectSlotCount) return 1;
    ReflectSlot& s = m_Slots[slot];
    if (s.active != 0) {
        s.active = 0;
        RenderChannel_DestroyTarget(s.channel);
        LightMgr_ClearChannelLights(s.channel);
    }
    return 1;
}

// A disabled slot keeps its target and settings, but its camera is no longer updated, its overlay
// is not drawn and Get returns 0 for it.
int32_t CReflectMgr::SetEnable(int32_t slot, int32_t flag) {
    if (slot < 0 || slot >= kReflectSlotCount || m_Slots[slot].active == 0) return 0;
    m_Slots[slot].enabled = flag;
    return 1;
}

// The camera follows the new plane at the next Main.
int32_t CReflectMgr::SetPlane(const ReflectPlane* plane, int32_t slot) {
    if (slot < 0 || slot >= kReflectSlotCount || plane == nullptr || m_Slots[slot].active == 0) return 0;
    ReflectStorePlane(m_Slots[slot], *plane);
    return 1;
}

// On a 0 result none of the outputs is written.
int32_t CReflectMgr::Get(int32_t slot, int32_t* channel, int32_t* userValue, ReflectPlane* plane) const {
    if (slot < 0 || slot >= kReflectSlotCount) return 0;
    const ReflectSlot& s = m_Slots[slot];
    if (s.active == 0 || s.enabled == 0) return 0;
    if (channel != nullptr) *channel = s.channel;
    if (userValue != nullptr) *userValue = s.userValue;
    if (plane != nullptr) {
        // For type 3 the stored normal is the cylinder's axis, so the direction facing the eye is
        // handed out instead. UpdateCamera writes it, so it is current only after Main has run for
        // the slot.
        const float* normal = s.type == 3 ? s.facingNormal : s.normal;
        for (int32_t i = 0; i < 4; ++i) {
            plane->point[i] = s.point[i];
            plane->normal[i] = normal[i];
        }
    }
    return 1;
}

// Type 0 uses an eighth of the screen each way, 1280 x 720 giving 160 x 90. Type 1 uses 128 x 128,
// type 2 uses 512 x 512 and types 3 to 5 keep 1024 x 1024.
int32_t CReflectMgr::SetupTarget(int32_t slot) {
    ReflectSlot& s = m_Slots[slot];
    int32_t w = 1024, h = 1024;
    if (s.type == 0) {
        ReflectScreenSize(&w, &h);
        w /= 8;
        h /= 8;
    } else if (s.type == 1) {
        w = h = 128;
    } else if (s.type == 2) {
        w = h = 512;
    }
    KaEnv* env = RenderChannel_GetEnv(s.channel);
    if (env == nullptr || env->GetScreen() == nullptr) {
        s.active = 0;
        return 0;
    }
    env->GetScreen()->SetRect(0.0f, 0.0f, float(w), float(h));
    env->GetScreen()->SetOffset(float(w) / 2.0f, float(h) / 2.0f);
    RenderChannel_CreateTarget(s.channel, w, h, 0);
    KaCamera* camera = CameraTable_GetCamera(s.cameraSlot);
    if (camera == nullptr) return 0;
    uint32_t dw = 0, dh = 0;
    App_GetDisplayModeSize(&dw, &dh);
    // The aspect is that of the display, not of the target: a square target holds the full wide
    // view squeezed, and stretching it over the screen restores the proportions. The test avoids a
    // division by zero.
    if (dh != 0) camera->SetAspect(float(dw) / float(dh));
    return 1;
}

void CReflectMgr::Main() {
    for (ReflectSlot& slot : m_Slots)
        if (slot.active != 0 && slot.enabled != 0) UpdateCamera(slot);
}

void CReflectMgr::UpdateCamera(ReflectSlot& slot) {
    KaCamera* camera = CameraTable_GetCamera(slot.cameraSlot);
    KaCamera* game = CameraTable_GetCamera(kReflectGameCameraSlot);
    if (camera == nullptr || game == nullptr) return;
    KaVector eye{}, target{}, up{};
    ReflectGameView(game, &eye, &target, &up);
    KaVector p = ReflectVec(slot.point), n = ReflectVec(slot.normal);
    // Type 3 mirrors in the plane that touches a cylinder on the side of the eye. For an axis
    // through the origin along y and an eye at (10, 2, 0), the closest axis point is (0, 2, 0), n
    // is (1, 0, 0) and p moves to (3, 0, 0), so the mirrored eye has x = 10 - 2 * 7 = -4.
    if (slot.type == 3) {
        const VoLine line{p, n};
        KaVector closest{};
        VoDistancePointToLine(&eye, &line, &closest);
        KaVector away{eye.x - closest.x, eye.y - closest.y, eye.z - closest.z, 0.0f};
        KaVecNormalize(&n, &away);
        slot.facingNormal[0] = n.x;
        slot.facingNormal[1] = n.y;
        slot.facingNormal[2] = n.z;
        slot.facingNormal[3] = 0.0f;
        p = {p.x + kReflectCylinderRadius * n.x, p.y + kReflectCylinderRadius * n.y, p.z + kReflectCylinderRadius * n.z,
             p.w};
    }
    // Type 4 takes over the game camera unmirrored.
    if (slot.type == 4) {
        camera->SetPosition(&eye);
        camera->SetTarget(&target);
        camera->SetUpVector(&up);
    } else {
        const KaVector mirroredEye = ReflectMirror(eye, p, n), mirroredTarget = ReflectMirror(target, p, n);
        // Up is a direction, so the plane's point is not subtracted; only its part along n is
        // reversed.
        const float k = 2.0f * ReflectDot3(up, n);
        const KaVector mirroredUp{up.x - k * n.x, up.y - k * n.y, up.z - k * n.z, up.w};
        camera->SetPosition(&mirroredEye);
        camera->SetTarget(&mirroredTarget);
        camera->SetUpVector(&mirroredUp);
    }
    // The lens values are copied on each update, but the aspect is set only in SetupTarget.
    camera->SetFovy(game->GetFovy());
    camera->SetNear(game->GetNear());
    camera->SetFar(game->GetFar());
}

void CReflectMgr::Draw() {
    for (const ReflectSlot& slot : m_Slots)
        if (slot.active != 0 && slot.enabled != 0 && slot.type == 0) DrawOverlay(slot);
}

void CReflectMgr::DrawOverlay(const ReflectSlot& slot) {
    KaCamera* game = CameraTable_GetCamera(kReflectGameCameraSlot);
    if (game == nullptr) return;
    KaEnv* env = RenderChannel_Select(11);
    if (env == nullptr) return;
    const float z = 1.0f - game->GetFar();
    KaMatrix top;
    KaMatrixIdentity(&top);
    top.m[12] = 0.0f;
    top.m[13] = 0.0f;
    top.m[14] = z;
    env->LoadMatrix(&top);
    // Fog is turned off so that it does not tint the overlay, and turned on again at the end only
    // if it was on before.
    const int32_t fog = FogMgr_IsEnabled(11);
    if (fog != 0) FogMgr_SetEnable(0);
    int32_t w = 0, h = 0;
    ReflectScreenSize(&w, &h);
    KaPrimVertexPCT quad[4];
    // Odd corners lie at x = w and corners 2 and 3 at y = h. Because u runs from 1 at x = 0 down
    // to 0 at x = w, the picture is flipped horizontally.
    for (int32_t i = 0; i < 4; ++i) {
        const bool odd = (i & 1) != 0, low = i >= 2;
        quad[i] = {odd ? float(w) : 0.0f, low ? float(h) : 0.0f, z, odd ? 0.0f : 1.0f, low ? 1.0f : 0.0f, 0xFFFFFFFFu};
    }
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    KaPrimBegin();
    KaPrimSetTexture(RenderChannel_GetTexture(slot.channel, 0));
    KaPrimSetType(3, 0);
    KaPrimAddVerticesPCT(quad, 4, 4, &identity);
    KaPrimEnd();
    if (fog != 0) FogMgr_SetEnable(1);
}

CReflectMgr* ReflectMgr_Get() { return g_ReflectMgr; }

// Returns null when the allocation fails; otherwise the constructor has already registered the
// manager for the functions below.
MlTask* ReflectMgr_Create(MlTask* parent) { return new (std::nothrow) CReflectMgr(parent); }

int32_t ReflectMgr_Add(const ReflectPlane* plane, int32_t slot, int32_t channel, int32_t cameraSlot, int32_t type,
                       int32_t userValue) {
    return g_ReflectMgr != nullptr ? g_ReflectMgr->Add(plane, slot, channel, cameraSlot, type, userValue) : 0;
}
int32_t ReflectMgr_Remove(int32_t slot) { return g_ReflectMgr != nullptr ? g_ReflectMgr->Remove(slot) : 0; }
int32_t ReflectMgr_SetEnable(int32_t slot, int32_t flag) {
    return g_ReflectMgr != nullptr ? g_ReflectMgr->SetEnable(slot, flag) : 0;
}
int32_t ReflectMgr_SetPlane(const ReflectPlane* plane, int32_t slot) {
    return g_ReflectMgr != nullptr ? g_ReflectMgr->SetPlane(plane, slot) : 0;
}
int32_t ReflectMgr_Get(int32_t slot, int32_t* channel, int32_t* userValue, ReflectPlane* plane) {
    return g_ReflectMgr != nullptr ? g_ReflectMgr->Get(slot, channel, userValue, plane) : 0;
}
