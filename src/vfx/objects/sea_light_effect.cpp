/*
 * Holds one effect ahead of the camera, measured along the ground, and lets other code hide it for
 * a time. Main runs the base update, moves the node, then counts the hide timer down and restores
 * visibility. Distance and height start from tuning values and can be replaced through
 * SeaLight_Set. g_SeaLight owns the construction reference from SeaLight_Create to
 * SeaLight_Destroy, and the setters do nothing while it is null.
 */
#include "vfx/objects/sea_light_effect.h"

#include <cmath>

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

inline constexpr int32_t kSeaLightCameraSlot = 9;

SeaLightEffect* g_SeaLight = nullptr;

}  // namespace

SeaLightEffect::SeaLightEffect()
    : PlixEffect(0, DataMgr_GetCameraMotion(kCommonEffectBank, kSeaLightCommonEffect)),
      m_Distance(GetTuningNumber("SEA_LIGHT_EFFECT_DISTANCE_TO_CAMERA")),
      m_Height(GetTuningNumber("SEA_LIGHT_EFFECT_HEIGHT")) {}

void SeaLightEffect::HideFor(float frames) {
    // The new time replaces what was left: 10 during a remaining 30 shortens the wait to 10.
    m_HideTimer = frames;
    m_Visible = 0;
}

void SeaLightEffect::Main() {
    PlixEffect::Main();
    KaCamera* camera = CameraTable_GetCamera(kSeaLightCameraSlot);
    SceneNode* node = GetNode();
    // This return also skips the countdown, so a hidden light stays hidden while there is no
    // camera or node.
    if (camera == nullptr || node == nullptr) return;
    KaVector eye{}, target{};
    camera->GetPosition(&eye);
    camera->GetTarget(&target);
    // Height is left out, so tilting the camera does not change the distance. Eye (0, 5, 0) and
    // target (3, 1, 4) give (0.6, 0.8); distance 10 and height 2 then place the light at (6, 7,
    // 8).
    float hx = target.x - eye.x, hz = target.z - eye.z;
    const float length = std::sqrt(hx * hx + hz * hz);
    // Looking straight up or down leaves no horizontal direction: the light sits above the camera.
    if (length != 0.0f) hx /= length, hz /= length;
    node->SetPosition(KaVector{eye.x + hx * m_Distance, eye.y + m_Height, eye.z + hz * m_Distance, 1.0f});
    m_HideTimer -= FrameTimer_GetDeltaNOGS();
    // The timer keeps falling below zero, so visibility is set again on each such frame,
    // overriding a m_Visible cleared without HideFor.
    if (m_HideTimer <= 0.0f) m_Visible = 1;
}

SeaLightEffect* SeaLight_Get() {
    return g_SeaLight;
}

void SeaLight_Create() {
    if (g_SeaLight != nullptr) return;
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(root, identity);
    g_SeaLight = new SeaLightEffect();
    g_SeaLight->Start();
    node->Attach(g_SeaLight);
    node->Release();
}

void SeaLight_Destroy() {
    if (g_SeaLight == nullptr) return;
    SeaLightEffect* light = g_SeaLight;
    // Cleared before the release, so SeaLight_Get already returns null while the light is being
    // taken down.
    g_SeaLight = nullptr;
    light->RemoveFromScene();
    light->Release();
}

void SeaLight_Set(float distance, float height) {
    if (g_SeaLight != nullptr) g_SeaLight->Set(distance, height);
}

void SeaLight_HideFor(float frames) {
    if (g_SeaLight != nullptr) g_SeaLight->HideFor(frames);
}
