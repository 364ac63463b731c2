#include "enemy/boss/tower_services.h"

#include "enemy/weapon/tower_thunder_bullet.h"
#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "script/api/checked_number.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {
constexpr int32_t kTowerCameraSlot = 9;
}  // namespace

void Tower_FireThunderBullet(float x, float y, float z, float duration, float damage) {
    // A point that is no number has nowhere to fly, and a NaN flight time never runs out: the
    // ball would stay in the scene for good. The damage is checked where it lands.
    constexpr const char* kName = "Tower_ThunderAttack";
    constexpr double kReach = 1.0e8;
    if (!AcceptNumber(x, -kReach, kReach, {kName, "x"}) || !AcceptNumber(y, -kReach, kReach, {kName, "y"}) ||
        !AcceptNumber(z, -kReach, kReach, {kName, "z"}) ||
        !AcceptNumber(duration, -kCheckedFramesMax, kCheckedFramesMax, {kName, "delay"}))
        return;
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    if (cameraNode == nullptr) return;
    KaMatrix view;
    KaMatrixIdentity(&view);
    if (KaCamera* camera = CameraTable_GetCamera(kTowerCameraSlot)) camera->GetViewMatrix(&view);
    const KaVector world{x, y, z, 1.0f};
    KaVector start;
    KaVecTransformCoord(&start, &view, &world);
    start.w = 1.0f;
    auto* bullet = new TowerThunderBullet(DataMgr_GetCameraMotion(kCommonEffectBank, kTowerThunderEffect), start,
                                          duration, damage);
    bullet->SetDrawLayer(kPlixDefaultLayer);
    // It flies in real time, whatever the game speed.
    bullet->m_TimeScaler = SpeederNOGS::GetInstance();
    bullet->Start();
    // Once stopped and played out, the ball leaves the scene.
    bullet->m_AutoRemove = 1;
    auto* node = new SceneNode(cameraNode, start, SceneNodeRotation{});
    node->Attach(bullet);
    bullet->Release();
    node->Release();
}
